" A game source in Morvel's game language, as morvel --source writes it.
autocmd BufNewFile,BufRead *.game setfiletype morvel
