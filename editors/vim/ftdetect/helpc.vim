" Vim and Neovim: recognise helpc help sources.
"
" Help sources carry helpc's default extension .txt, which Vim gives to
" plain text, so a .txt file is taken for a help source only by what it
" holds: one of its first 20 lines after the comment lines (\*) and blank
" lines that head it is an \area or \section directive as helpc reads one
" (blanks, the directive in lower case, then a blank and the area number or
" the section name). LaTeX's \section{...} does not match. The filetype is set with
" :set, not :setf, to replace the "text" that Vim has already given the
" file. A new file or one that had no directive yet is looked at again
" when it is written, so that a help source written from scratch is a
" helpc buffer, written with CR LF, from its first write on.
function! s:DetectHelpSource() abort
  let first = 1
  let last = line('$')
  while first <= last && getline(first) =~# '^ *\%(\\\*.*\)\=$'
    let first += 1
  endwhile
  for line in getline(first, first + 19)
    if line =~# '^ *\\\%(area \+\d\|section \+\S\)'
      set filetype=helpc
      return
    endif
  endfor
endfunction

autocmd BufNewFile,BufRead *.txt call s:DetectHelpSource()
autocmd BufWritePre *.txt if &filetype ==# 'text' || &filetype ==# '' | call s:DetectHelpSource() | endif
