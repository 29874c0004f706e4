" Help sources of helpc: *.hsrc always; a *.txt file when one of its first
" 30 lines is an \area or \section directive.
autocmd BufRead,BufNewFile *.hsrc setfiletype helpc
autocmd BufRead *.txt
      \ if join(getline(1, 30), "\n") =~# '\%(^\|\n\) *\\\%(area *\d\|section \)' | set filetype=helpc | endif
