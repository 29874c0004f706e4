" Vim and Neovim: settings of helpc buffers. :make runs helpc-lsp check on
" the buffer's file (compiler/helpc.vim).
"
" helpc ends a line at a CR: a help source is a CR LF buffer ('fileformat'
" dos), a new file as well as a file read with LF alone, which is written
" with CR LF from its next write on. A file already read as CR LF is left
" as it is.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

if &l:fileformat !=# 'dos'
  setlocal fileformat=dos
endif
compiler helpc
let b:undo_ftplugin = 'setlocal fileformat< makeprg< errorformat<'
