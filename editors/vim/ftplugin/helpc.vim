" Vim and Neovim: settings of helpc buffers. :make runs helpc-lsp check on
" the buffer's file (compiler/helpc.vim).
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

compiler helpc
let b:undo_ftplugin = 'setlocal makeprg< errorformat<'
