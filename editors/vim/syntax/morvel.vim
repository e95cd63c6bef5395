" Vim syntax file
" Language:    Morvel game source (*.game): the language of morvel --source
"              and morvel --build, described in docs/source.md
" Each line is a keyword and its fields, read as a chain: each field's group
" names the groups that may follow it on its line.

if exists('b:current_syntax')
  finish
endif
let s:keepcpo = &cpo
set cpo&vim

syn case match

" Where several items start at one place the last defined wins, so the
" catch-alls come first: an unknown line kind, a faulty escape or code.
syn match morvelError /^\s*\zs\S\+/
syn match morvelExtra /[^ \t#]\S*/ contained
syn match morvelComment /^\s*#.*$/ contains=@Spell
syn match morvelTrailComment /#.*$/ contained contains=@Spell

" Texts: to the end of the line, {inverse stretches} closed on it, of the
" characters 1 to 127: printable ASCII, the rest as escapes. A DEL stored
" inverse would end its table.
syn match morvelText /.*$/ contained contains=morvelBadChar,morvelBadEscape,morvelEscape,morvelInverse,morvelStray
syn match morvelStray /[{}]/ contained
syn region morvelInverse matchgroup=morvelInverse start=/{/ end=/}/ oneline contained contains=morvelBadChar,morvelBadEscape,morvelEscape,morvelInverseDel,morvelInnerBrace
syn match morvelInnerBrace /{/ contained
syn match morvelBadChar /[^\t -~]\|\t\ze\s*\S/ contained
syn match morvelBadEscape /\\/ contained
syn match morvelBadEscape /\\x\x\x/ contained
syn match morvelEscape /\\[\\{}]/ contained
syn match morvelEscape /\\x\%(0[1-9A-Fa-f]\|[1-7]\x\)/ contained
syn match morvelEscape /\\[0i]\ze\s*$/ contained
syn match morvelInverseDel /\\x7[fF]/ contained

" A word's bytes: printable ASCII, "\\" and any "\xHH".
syn match morvelWordBad /\\\|[^!-~]/ contained
syn match morvelWordEscape /\\\\\|\\x\x\x/ contained

" Header settings and words.
syn match morvelSetting /^\s*\zs\%(text-color\|screen-color\|border-color\|portable\)\ze\%(\s\|$\)/ nextgroup=morvelValue skipwhite
syn match morvelValue /\d\+\ze\%(\s\|$\)/ contained nextgroup=morvelTrailComment,morvelExtra skipwhite
syn match morvelItem /^\s*\zsword\ze\%(\s\|$\)/ nextgroup=morvelWordName skipwhite
syn match morvelWordName /[^ \t#]\S*/ contained contains=morvelWordBad,morvelWordEscape nextgroup=morvelValue skipwhite

" Items with a text: messages, locations, objects, system messages.
" An item's name (@lamp_lit) comes after its keyword or its number.
syn match morvelItem /^\s*\zs\%(message\|location\|system\)\ze\%(\s\|$\)/ nextgroup=morvelItemNumber,morvelItemName skipwhite
syn match morvelItemNumber /\d\+\ze\%(\s\|$\)/ contained nextgroup=morvelText skipwhite
syn match morvelItemNumber /\d\+\ze\s\+@\a/ contained nextgroup=morvelItemName skipwhite
syn match morvelItemName /@\a[[:alnum:]_-]*\ze\%(\s\|$\)/ contained nextgroup=morvelText skipwhite
syn match morvelItem /^\s*\zsobject\ze\%(\s\|$\)/ nextgroup=morvelObjectNumber,morvelObjectName skipwhite
syn match morvelObjectNumber /\d\+\ze\%(\s\|$\)/ contained nextgroup=morvelStart,morvelStartNumber skipwhite
syn match morvelObjectNumber /\d\+\ze\s\+@\a/ contained nextgroup=morvelObjectName skipwhite
syn match morvelObjectName /@\a[[:alnum:]_-]*\ze\%(\s\|$\)/ contained nextgroup=morvelStart,morvelStartNumber,morvelStartName skipwhite
syn match morvelStart /\%(carried\|worn\|not-created\)\ze\%(\s\|$\)/ contained nextgroup=morvelText skipwhite
syn match morvelStartNumber /\d\+\ze\%(\s\|$\)/ contained nextgroup=morvelText skipwhite
syn match morvelStartName /@\a[[:alnum:]_-]*\ze\%(\s\|$\)/ contained nextgroup=morvelText skipwhite
syn match morvelItem /^\s*\zsflag\ze\%(\s\|$\)/ nextgroup=morvelFlagName skipwhite
syn match morvelFlagName /@\a[[:alnum:]_-]*\ze\%(\s\|$\)/ contained nextgroup=morvelValue skipwhite
syn match morvelContinue /^\s*\zs+/ nextgroup=morvelText skipwhite

" Exits and entries name words by their text, or by number as =N.
syn match morvelExit /^\s*\zsexit\ze\%(\s\|$\)/ nextgroup=morvelExitWord skipwhite
syn match morvelExitWord /[^ \t#]\S*/ contained contains=morvelWordBad,morvelWordEscape,morvelWordNumber nextgroup=morvelValue,morvelExitName skipwhite
syn match morvelExitName /@\a[[:alnum:]_-]*\ze\%(\s\|$\)/ contained nextgroup=morvelTrailComment,morvelExtra skipwhite
syn match morvelItem /^\s*\zs\%(action\|status\)\ze\%(\s\|$\)/ nextgroup=morvelVerb skipwhite
syn match morvelVerb /[^ \t#]\S*/ contained contains=morvelWordBad,morvelWordEscape,morvelWordNumber nextgroup=morvelNoun skipwhite
syn match morvelNoun /[^ \t#]\S*/ contained contains=morvelWordBad,morvelWordEscape,morvelWordNumber nextgroup=morvelTrailComment,morvelExtra skipwhite
syn match morvelWordNumber /\s\@1<==\d\+\ze\%(\s\|$\)/ contained

" Conditions and actions, by name from their own list or by number, and
" their parameters.
syn match morvelIf /^\s*\zsif\ze\%(\s\|$\)/ nextgroup=morvelCondition,morvelCode,morvelBadCondition skipwhite
syn match morvelDo /^\s*\zsdo\ze\%(\s\|$\)/ nextgroup=morvelAction,morvelCode,morvelBadAction skipwhite
syn match morvelBadCondition /[^ \t#]\S*/ contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite
syn match morvelBadAction /[^ \t#]\S*/ contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite
syn match morvelCode /\d\+\ze\%(\s\|$\)/ contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite
syn keyword morvelCondition contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite
      \ AT NOTAT ATGT ATLT PRESENT ABSENT WORN NOTWORN CARRIED NOTCARR CHANCE
      \ ZERO NOTZERO EQ GT LT
syn keyword morvelAction contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite
      \ INVEN DESC QUIT END DONE OK ANYKEY SAVE LOAD TURNS SCORE CLS DROPALL
      \ PAUSE SCREEN TEXT BORDER GOTO MESSAGE REMOVE GET DROP WEAR DESTROY
      \ CREATE SWAP PLACE SET CLEAR PLUS MINUS LET SOUND
syn match morvelParam /\d\+\ze\%(\s\|$\)/ contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite
syn match morvelName /@\a[[:alnum:]_-]*\ze\%(\s\|$\)/ contained nextgroup=morvelParam,morvelName,morvelTrailComment,morvelExtra skipwhite

hi def link morvelError        Error
hi def link morvelBadEscape    Error
hi def link morvelStray        Error
hi def link morvelBadChar      Error
hi def link morvelInverseDel   Error
hi def link morvelInnerBrace   Error
hi def link morvelWordBad      Error
hi def link morvelExtra        Error
hi def link morvelBadCondition Error
hi def link morvelBadAction    Error
hi def link morvelComment      Comment
hi def link morvelTrailComment Comment
hi def link morvelText         String
hi def morvelInverse term=reverse cterm=reverse gui=reverse
hi def link morvelEscape       SpecialChar
hi def link morvelWordEscape   SpecialChar
hi def link morvelSetting      PreProc
hi def link morvelItem         Statement
hi def link morvelExit         Keyword
hi def link morvelIf           Conditional
hi def link morvelDo           Keyword
hi def link morvelContinue     Operator
hi def link morvelValue        Number
hi def link morvelItemNumber   Number
hi def link morvelObjectNumber Number
hi def link morvelStartNumber  Number
hi def link morvelParam        Number
hi def link morvelCode         Number
hi def link morvelWordNumber   Number
hi def link morvelStart        Constant
hi def link morvelWordName     Identifier
hi def link morvelExitWord     Identifier
hi def link morvelVerb         Identifier
hi def link morvelNoun         Identifier
hi def link morvelItemName     Identifier
hi def link morvelObjectName   Identifier
hi def link morvelFlagName     Identifier
hi def link morvelStartName    Constant
hi def link morvelExitName     Constant
hi def link morvelName         Constant
hi def link morvelCondition    Function
hi def link morvelAction       Function

let b:current_syntax = 'morvel'
let &cpo = s:keepcpo
unlet s:keepcpo
