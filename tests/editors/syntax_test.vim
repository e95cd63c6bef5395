" Checks editors/vim in vim itself: the file type that *.game gets, the
" syntax group at each place of places.json, that every code name of
" codes.game is coloured under its own keyword and marked under the other,
" and that every field of every line of lines.game is in its kind's group.
"   MORVEL_SOURCE=... MORVEL_CODES=... MORVEL_LINES=... vim -Nu NONE -es -S syntax_test.vim
let s:source = $MORVEL_SOURCE
let s:here = s:source . '/tests/editors'
let s:files = {'sample': s:source . '/sample/gullrock.game', 'forms': s:here . '/forms.game', 'names': s:here . '/names.game'}
let s:faults = []

execute 'set rtp^=' . fnameescape(s:source . '/editors/vim')
filetype on
syntax on

function s:Fault(text)
  call add(s:faults, a:text)
endfunction

" The group of every column of a stretch, or '' where they differ.
function s:Group(line, first, length)
  let names = {}
  for c in range(a:first, a:first + a:length - 1)
    let names[synIDattr(synID(a:line, c, 1), 'name')] = 1
  endfor
  return len(names) == 1 ? keys(names)[0] : string(keys(names))
endfunction

function s:Places()
  let places = json_decode(join(readfile(s:here . '/places.json'), "\n")).places
  for [file, start, text, group; _] in places
    " Each file is opened once: vim keeps the state of the line it last
    " read across a reload of the same text.
    if expand('%:p') !=# s:files[file]
      execute 'edit ' . fnameescape(s:files[file])
    endif
    if &filetype !=# 'morvel'
      call s:Fault(file . ': file type ' . string(&filetype) . ', not morvel')
    endif
    let l = 0
    for n in range(1, line('$'))
      if stridx(getline(n), start) == 0
        let l = n
        break
      endif
    endfor
    let c = l ? stridx(getline(l), text) + 1 : 0
    if c == 0
      call s:Fault(file . ': no ' . string(text) . ' on a line starting ' . string(start))
      continue
    endif
    let got = s:Group(l, c, len(text))
    if got !=# group
      call s:Fault(printf('%s:%d:%d: %s is %s, not %s', file, l, c, string(text), got, group))
    endif
  endfor
endfunction

" Each name under its own keyword, and under the other one as a fault.
function s:Codes()
  let codes = readfile($MORVEL_CODES)
  let lines = []
  let expect = []
  let other = {'if': 'do', 'do': 'if'}
  let own = {'if': 'morvelCondition', 'do': 'morvelAction'}
  let wrong = {'if': 'morvelBadCondition', 'do': 'morvelBadAction'}
  for line in codes
    let m = matchlist(line, '^  \(if\|do\) \(\u\+\)')
    if !empty(m)
      call extend(lines, [line, '  ' . other[m[1]] . ' ' . m[2]])
      call extend(expect, [[m[2], own[m[1]]], [m[2], wrong[other[m[1]]]]])
    endif
  endfor
  if len(expect) < 2 * 40
    call s:Fault($MORVEL_CODES . ': only ' . len(expect) / 2 . ' code names')
  endif
  enew
  setfiletype morvel
  call setline(1, lines)
  for n in range(len(lines))
    let got = s:Group(n + 1, 6, len(expect[n][0]))
    if got !=# expect[n][1]
      call s:Fault(printf('%s is %s, not %s', string(lines[n]), got, expect[n][1]))
    endif
  endfor
endfunction

" Every field of every line kind in its group, by the kind that the
" comment "#: keyword KIND..." before the line names; a text takes the rest.
let s:field_groups = {'keyword': 'morvel\%(Item\|Exit\|If\|Do\|Setting\)', 'spelling': 'morvelWordName',
      \ 'number': 'morvelValue', 'item': 'morvel\%(Item\|Object\)Number', 'text': 'morvelText',
      \ 'word': 'morvel\%(ExitWord\|Verb\|Noun\)', 'location': 'morvelValue', 'start': 'morvelStart',
      \ 'condition': 'morvelCondition', 'action': 'morvelAction', 'parameter': 'morvelParam',
      \ 'flag_name': 'morvelFlagName', 'colour': 'morvelValue'}

function s:Lines()
  let kinds = []
  let lines = []
  let all = readfile($MORVEL_LINES)
  for n in range(1, len(all) - 1)
    if all[n - 1] =~# '^#: '
      call add(kinds, split(all[n - 1])[1:])
      call add(lines, all[n])
    endif
  endfor
  if len(lines) < 15
    call s:Fault($MORVEL_LINES . ': only ' . len(lines) . ' lines')
  endif
  enew!
  setfiletype morvel
  call setline(1, lines)
  for n in range(len(lines))
    let fields = split(lines[n], ' ')
    let c = 1
    for k in range(len(kinds[n]))
      let kind = kinds[n][k]
      let f = kind ==# 'text' ? join(fields[k:], ' ') : get(fields, k, '')
      let got = s:Group(n + 1, c, len(f))
      if !has_key(s:field_groups, kind)
        call s:Fault($MORVEL_LINES . ': no group for a field of kind ' . kind)
      elseif got !~# '^' . s:field_groups[kind] . '$'
        call s:Fault(printf('%s: %s (%s) is %s', string(lines[n]), string(f), kind, got ==# '' ? 'not coloured' : got))
      endif
      let c += len(f) + 1
    endfor
  endfor
endfunction

try
  call s:Places()
  call s:Codes()
  call s:Lines()
catch
  call s:Fault(v:exception . ' at ' . v:throwpoint)
endtry
if empty(s:faults)
  qall!
endif
call writefile(s:faults, '/dev/stderr')
cquit!
