-- Neovim (0.7 and later): starts helpc-lsp for every buffer of filetype
-- helpc (the file type detection is editors/vim's ftdetect), one server per
-- folder of sources. The command is g:helpc_lsp_cmd, a list, by default
-- {'helpc-lsp'} from PATH; where it is not there, nothing is started.
if vim.g.loaded_helpc_lsp then
  return
end
vim.g.loaded_helpc_lsp = true

local function start(args)
  local cmd = vim.g.helpc_lsp_cmd or {'helpc-lsp'}
  if vim.fn.executable(cmd[1]) ~= 1 then
    return
  end
  local root = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ':p:h')
  local config = {name = 'helpc-lsp', cmd = cmd, root_dir = root}
  if vim.lsp.start then  -- 0.8 and later: reuses a client of the same name and folder
    vim.lsp.start(config, {bufnr = args.buf})
    return
  end
  for _, client in ipairs(vim.lsp.get_active_clients()) do
    if client.name == 'helpc-lsp' and client.config.root_dir == root then
      vim.lsp.buf_attach_client(args.buf, client.id)
      return
    end
  end
  local id = vim.lsp.start_client(config)
  if id then
    vim.lsp.buf_attach_client(args.buf, id)
  end
end

vim.api.nvim_create_autocmd('FileType', {
  group = vim.api.nvim_create_augroup('helpc_lsp', {clear = true}),
  pattern = 'helpc',
  callback = start,
})
