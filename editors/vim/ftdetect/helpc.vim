" Vim and Neovim: recognise helpc help sources.
"
" Help sources carry helpc's default extension .txt, which Vim gives to
" plain text, so a .txt file is taken for a help source only by what it
" holds: one of its first 20 lines is an \area or \section directive as
" helpc reads one (blanks, the directive in lower case, then a blank and
" the area number or the section name). LaTeX's \section{...} does not
" match. The filetype is set with :set, not :setf, to replace the "text"
" that Vim has already given the file.
function! s:DetectHelpSource() abort
  for line in getline(1, 20)
    if line =~# '^ *\\\%(area \+\d\|section \+\S\)'
      set filetype=helpc
      return
    endif
  endfor
endfunction

autocmd BufNewFile,BufRead *.txt call s:DetectHelpSource()
