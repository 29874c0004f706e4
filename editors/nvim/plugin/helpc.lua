-- Neovim (0.7 and later): starts helpc-lsp for every buffer of filetype
-- helpc (the file type detection is editors/vim's ftdetect), one server per
-- folder of sources. The command is g:helpc_lsp_cmd, a list, by default
-- {'helpc-lsp'} from PATH; where it is not there, nothing is started.
if vim.g.loaded_helpc_lsp then
  return
end
vim.g.loaded_helpc_lsp = true

-- The server's line-end fix asks the editor to write the buffer with CR
-- LF (helpc.lineEndsCrLf): the buffer's 'fileformat' becomes dos, and the
-- server is told that it is read so from now on.
local commands = {
  ['helpc.lineEndsCrLf'] = function(command, ctx)
    local buf = vim.uri_to_bufnr(command.arguments[1])
    vim.api.nvim_buf_set_option(buf, 'fileformat', 'dos')
    local client = vim.lsp.get_client_by_id(ctx.client_id)
    if client then
      client.request('workspace/executeCommand', {command = 'helpc.editorWritesCrLf', arguments = command.arguments},
                     function() end, buf)
    end
  end,
}

local function start(args)
  local cmd = vim.g.helpc_lsp_cmd or {'helpc-lsp'}
  if vim.fn.executable(cmd[1]) ~= 1 then
    return
  end
  local root = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ':p:h')
  local config = {name = 'helpc-lsp', cmd = cmd, root_dir = root, commands = commands}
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
