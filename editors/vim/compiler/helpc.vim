" Vim and Neovim: :make checks the current help source with helpc-lsp check,
" whose lines FILE:LINE:COL: error|warning|note: MESSAGE [code] fill the
" quickfix list. Set for helpc buffers by ftplugin/helpc.vim.
if exists('current_compiler')
  finish
endif
let current_compiler = 'helpc'

CompilerSet makeprg=helpc-lsp\ check\ %:S
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ %tote:\ %m
