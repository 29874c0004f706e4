" Vim and Neovim: settings of helpc buffers. :make runs helpc-lsp check on
" the buffer's file (compiler/helpc.vim).
"
" helpc ends a line at a CR: a help source is a CR LF buffer ('fileformat'
" dos), a new file as well as a file read with LF alone, which is written
" with CR LF from its next write on and shows as changed till then. A file
" already read as CR LF is left as it is, as is one read with ++ff.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" A line end asked for when the file was read (:e ++ff=unix) is kept.
if &l:fileformat !=# 'dos' && v:cmdarg !~# '++\%(ff\|fileformat\)='
  " A file read with LF alone will change on disk: the buffer says so ([+]),
  " and :q asks for :w or :q! first.
  let s:read = filereadable(expand('%:p')) && line2byte(line('$') + 1) > 1
  setlocal fileformat=dos
  if s:read
    setlocal modified
  endif
  unlet s:read
endif
compiler helpc
let b:undo_ftplugin = 'setlocal fileformat< makeprg< errorformat<'
