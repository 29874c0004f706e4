-- Neovim as the client of helpc-lsp, headless: the syntax file's groups
-- at places of the fixture, then the server that the plugin started for
-- it, with :make through helpc-lsp check and its errorformat: diagnostics
-- with their ranges and messages, definition, completion, rename, inlay
-- hints and a quick fix applied; and
-- the example manual, which opens without a diagnostic.
-- Prints one line per check; quits with status 1 when one fails.
local fixture = assert(os.getenv('HELPC_FIXTURE'))
local manual = assert(os.getenv('HELPC_MANUAL'))
local failures = 0

local function check(ok, what, detail)
  io.stdout:write((ok and 'ok: ' or 'FAIL: ') .. what .. (ok and '' or ('  (' .. tostring(detail) .. ')')) .. '\n')
  if not ok then failures = failures + 1 end
end

local function finish()
  io.stdout:write(failures == 0 and 'neovim: all checks passed\n' or ('neovim: ' .. failures .. ' checks failed\n'))
  vim.cmd(failures == 0 and 'qall!' or 'cquit! 1')
end

local ok, err = pcall(function()
  -- The fixture's high bytes are CP437, as the server assumes.
  vim.cmd('edit ++enc=cp437 ' .. vim.fn.fnameescape(fixture))
  local buf = vim.api.nvim_get_current_buf()
  check(vim.bo.filetype == 'helpc', 'the ftdetect file makes the fixture a helpc buffer', vim.bo.filetype)
  check(vim.bo.fileformat == 'dos', 'CR LF lines', vim.bo.fileformat)

  local function group(line, col)
    return vim.fn.synIDattr(vim.fn.synID(line, col, 1), 'name')
  end
  local groups = {
    {1, 1, 'helpcComment'},
    {2, 2, 'helpcDirective'}, {2, 7, 'helpcAreaNumber'},
    {3, 10, 'helpcSectionName'}, {3, 19, 'helpcIdentifier'},
    {4, 6, 'helpcLinkDelimiter'}, {4, 10, 'helpcLink'}, {4, 35, 'helpcLinkTarget'},
    {5, 2, 'helpcAttribute'}, {5, 21, 'helpcCodeList'},
    {9, 2, 'helpcUnknownDirective'},
  }
  for _, g in ipairs(groups) do
    local got = group(g[1], g[2])
    check(got == g[3], ('syntax at %d:%d is %s'):format(g[1], g[2], g[3]), got)
  end

  -- The plugin starts the server for the helpc buffer.
  local function attached(b)
    for _, c in pairs(vim.lsp.buf_get_clients(b)) do
      if c.name == 'helpc-lsp' then return c end
    end
  end
  vim.wait(5000, function() return attached(buf) ~= nil end, 20)
  check(attached(buf) ~= nil, 'the plugin starts the server for the buffer')

  -- :make: helpc-lsp check and the compiler plugin's errorformat.
  check(vim.bo.makeprg:find('helpc-lsp check', 1, true) == 1, 'makeprg is helpc-lsp check', vim.bo.makeprg)
  vim.cmd('silent make')
  local errors = {}
  for _, item in ipairs(vim.fn.getqflist()) do
    if item.valid == 1 then table.insert(errors, ('%d:%d:%s:%s'):format(item.lnum, item.col, item.type, item.text)) end
  end
  check(errors[1] == '7:9:e:Foreground palette number > 15 [foreground-palette-number-too-large]',
        ':make fills the quickfix list with the error', table.concat(errors, ' | '))
  vim.cmd('cclose')
  vim.api.nvim_set_current_buf(buf)

  vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 3 end, 20)
  local diags = vim.diagnostic.get(buf)
  table.sort(diags, function(a, b) return a.lnum < b.lnum end)
  check(#diags == 3, 'three diagnostics arrive', #diags)
  if #diags == 3 then
    -- Columns are byte indexes of Neovim's UTF-8 line: x, two block
    -- characters of three bytes each, a blank, then the attribute \(16).
    local d = diags[1]
    check(d.lnum == 6 and d.col == 8 and d.end_col == 13, 'the error after the high bytes covers its attribute',
          ('%d:%d-%d'):format(d.lnum, d.col, d.end_col))
    check(d.message == 'Foreground palette number > 15' and d.severity == vim.diagnostic.severity.ERROR,
          'its message and severity', d.message)
    d = diags[2]
    check(d.lnum == 8 and d.severity == vim.diagnostic.severity.WARN and d.message:find('is no directive', 1, true) ~= nil,
          'the misspelt directive is a warning', d.message)
    d = diags[3]
    check(d.lnum == 10 and d.col == 28 and d.end_lnum == 10 and d.end_col == 38 and d.message == "'NOWHERE' undefined",
          'the undefined target of pass 2 stands on its link', ('%d:%d-%d %s'):format(d.lnum, d.col, d.end_col, d.message))
  end

  -- Definition: on the link in line 4, the cursor goes to the heading.
  vim.api.nvim_win_set_cursor(0, {4, 10})
  vim.lsp.buf.definition()
  vim.wait(5000, function() return vim.api.nvim_win_get_cursor(0)[1] == 6 end, 20)
  check(vim.api.nvim_win_get_cursor(0)[1] == 6, 'definition jumps to the heading', vim.api.nvim_win_get_cursor(0)[1])

  -- Completion after \< offers the section names.
  local replies = vim.lsp.buf_request_sync(buf, 'textDocument/completion',
    {textDocument = {uri = vim.uri_from_bufnr(buf)}, position = {line = 3, character = 7}}, 5000)
  local labels = {}
  for _, reply in pairs(replies or {}) do
    for _, item in ipairs((reply.result or {}).items or {}) do table.insert(labels, item.label) end
  end
  check(table.concat(labels, '|') == 'Contents|Getting started|Keyboard', 'completion offers the section names',
        table.concat(labels, '|'))

  -- Rename on the heading: the heading and every link to it.
  vim.api.nvim_win_set_cursor(0, {6, 12})
  vim.lsp.buf.rename('First steps')
  vim.wait(5000, function() return vim.api.nvim_buf_get_lines(buf, 5, 6, false)[1] ~= "\\section Getting started\\'2'" end, 20)
  local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  check(lines[6] == "\\section First steps\\'2'", 'rename edits the heading', lines[6])
  check(lines[4] == 'Read \\<Getting started\\=First steps> or \\[Keys\\=Keyboard].', 'rename keeps the shown text of a link', lines[4])
  check(lines[11] == 'Press \\<Getting started\\=First steps> or \\<Nowhere>.', 'rename edits every link', lines[11])

  -- Inlay hints: the number of the section each link in line 4 leads to,
  -- right after its opening bracket.
  local uri = vim.uri_from_bufnr(buf)
  replies = vim.lsp.buf_request_sync(buf, 'textDocument/inlayHint',
    {textDocument = {uri = uri}, range = {start = {line = 3, character = 0}, ['end'] = {line = 3, character = 80}}}, 5000)
  local hints = {}
  for _, reply in pairs(replies or {}) do
    for _, h in ipairs(reply.result or {}) do
      table.insert(hints, ('%d:%d=%s'):format(h.position.line, h.position.character, h.label))
    end
  end
  check(table.concat(hints, ' ') == '3:7=1 3:42=2', 'inlay hints give the sections the links lead to',
        table.concat(hints, ' '))

  -- The quick fix for the misspelt directive in line 9, applied as the
  -- editor applies it; its warning goes.
  replies = vim.lsp.buf_request_sync(buf, 'textDocument/codeAction',
    {textDocument = {uri = uri}, range = {start = {line = 8, character = 2}, ['end'] = {line = 8, character = 2}},
     context = {diagnostics = {}}}, 5000)
  local fix
  for _, reply in pairs(replies or {}) do
    for _, a in ipairs(reply.result or {}) do
      if a.isPreferred then fix = a end
    end
  end
  check(fix ~= nil and fix.title == 'Write \\section for \\Section', 'the misspelt directive is offered its fix',
        fix and fix.title)
  if fix then
    vim.lsp.util.apply_workspace_edit(fix.edit, 'utf-16')
    check(vim.api.nvim_buf_get_lines(buf, 8, 9, false)[1] == '\\section Typo', 'the fix mends the directive',
          vim.api.nvim_buf_get_lines(buf, 8, 9, false)[1])
    vim.wait(5000, function()
      for _, d in ipairs(vim.diagnostic.get(buf)) do
        if d.lnum == 8 and d.severity == vim.diagnostic.severity.WARN then return false end
      end
      return true
    end, 20)
    local left = 0
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      if d.lnum == 8 and d.severity == vim.diagnostic.severity.WARN then left = left + 1 end
    end
    check(left == 0, 'the warning goes once the line is mended', left)
  end

  -- LF sources. The server reads what the file will be on disk; the line-end
  -- fix leaves a file that helpc compiles.
  local dir = vim.fn.fnamemodify(fixture, ':h')
  local lf = {'\\area 1', '\\section Intro', 'see \\<Next>', '\\section Next', 'back to \\[intro]'}
  local function write_lf(name)
    local path = dir .. '/' .. name
    local f = assert(io.open(path, 'wb'))
    f:write(table.concat(lf, '\n') .. '\n')
    f:close()
    return path
  end
  local function read(path)
    local f = assert(io.open(path, 'rb'))
    local bytes = f:read('*a')
    f:close()
    return bytes
  end
  local function codes(b)
    local list = {}
    for _, d in ipairs(vim.diagnostic.get(b)) do table.insert(list, d.code or '?') end
    table.sort(list)
    return table.concat(list, ',')
  end
  local function compiles(path)
    vim.fn.system({'helpc', path, path .. '.hlp'})
    return vim.v.shell_error == 0
  end

  -- A LF file: LF lines in the buffer, its warning, and the fix offered with
  -- the cursor anywhere on the warning's line; applied as Neovim applies a
  -- code action, it makes the buffer write CR LF, the warning goes, no line
  -- is doubled, and the file saved compiles.
  local fixed = write_lf('lf_fix.txt')
  vim.cmd('edit ++ff=unix ' .. vim.fn.fnameescape(fixed))
  local fix_buf = vim.api.nvim_get_current_buf()
  vim.wait(5000, function() return attached(fix_buf) ~= nil end, 20)
  vim.wait(10000, function() return codes(fix_buf):find('lf-line-end', 1, true) ~= nil end, 20)
  check(vim.bo.fileformat == 'unix' and codes(fix_buf):find('lf-line-end', 1, true) ~= nil,
        'a LF buffer gets the LF warning', vim.bo.fileformat .. ' ' .. codes(fix_buf))
  vim.api.nvim_win_set_cursor(0, {1, 4})
  local offered = {}
  local select = vim.ui.select
  vim.ui.select = function(items, opts, on_choice)
    for _, item in ipairs(items) do
      local title = opts.format_item and opts.format_item(item) or item[2].title
      table.insert(offered, title)
      if item[2].title == 'Make every line end CR LF' then return on_choice(item) end
    end
    on_choice(nil)
  end
  vim.lsp.buf.code_action()
  vim.wait(5000, function() return vim.bo[fix_buf].fileformat == 'dos' end, 20)
  vim.ui.select = select
  check(vim.bo[fix_buf].fileformat == 'dos', 'the fix, offered on line 1, makes the buffer write CR LF',
        table.concat(offered, ' | '))
  vim.wait(5000, function() return codes(fix_buf) == '' end, 20)
  check(codes(fix_buf) == '', 'its warning goes and the sections are found', codes(fix_buf))
  check(#vim.api.nvim_buf_get_lines(fix_buf, 0, -1, false) == #lf, 'no line is doubled',
        #vim.api.nvim_buf_get_lines(fix_buf, 0, -1, false))
  vim.cmd('silent write')
  check(read(fixed) == table.concat(lf, '\r\n') .. '\r\n', 'the file is saved with CR LF', read(fixed))
  check(compiles(fixed), 'helpc compiles the saved file')

  -- :make on a misspelt link and a duplicate name: the quickfix list holds
  -- the error at the link's column and the notes at the headings meant.
  local typo = dir .. '/typo.txt'
  local f = assert(io.open(typo, 'wb'))
  f:write(table.concat({'\\area 1', '\\section Printing', 'see \\<Printng> here', '\\section printing'}, '\r\n') .. '\r\n')
  f:close()
  vim.cmd('edit ' .. vim.fn.fnameescape(typo))
  vim.cmd('silent make')
  local places = {}
  for _, item in ipairs(vim.fn.getqflist()) do
    if item.valid == 1 then table.insert(places, ('%d:%d:%s'):format(item.lnum, item.col, item.type)) end
  end
  check(table.concat(places, ' ') == '3:5:e 2:10:n 4:10:e 2:10:n',
        ':make jumps to the link, the name meant, the duplicate and the first heading', table.concat(places, ' '))
  vim.cmd('cclose')

  -- A LF buffer set to write CR LF ('fileformat' dos) and saved: the server
  -- reads it as CR LF from then on, with positions in the buffer's lines,
  -- also for lines typed after.
  local switched = write_lf('lf_dos.txt')
  vim.cmd('edit ++ff=unix ' .. vim.fn.fnameescape(switched))
  local dos_buf = vim.api.nvim_get_current_buf()
  vim.wait(5000, function() return attached(dos_buf) ~= nil end, 20)
  vim.wait(10000, function() return codes(dos_buf):find('lf-line-end', 1, true) ~= nil end, 20)
  vim.bo.fileformat = 'dos'
  vim.cmd('silent write')
  vim.wait(5000, function() return codes(dos_buf) == '' end, 20)
  check(codes(dos_buf) == '', 'saved with fileformat=dos, the buffer is read as CR LF', codes(dos_buf))
  vim.api.nvim_buf_set_lines(dos_buf, 5, 5, false, {'and \\<Nowhere> too'})
  vim.wait(5000, function() return codes(dos_buf) == 'undefined-target' end, 20)
  local undefined = vim.diagnostic.get(dos_buf)[1]
  check(undefined ~= nil and undefined.lnum == 5 and undefined.col == 4 and undefined.end_col == 14,
        'a link typed after stands where it was typed', undefined and ('%d:%d-%d'):format(undefined.lnum, undefined.col, undefined.end_col))
  vim.api.nvim_win_set_cursor(0, {3, 6})
  vim.lsp.buf.definition()
  vim.wait(5000, function() return vim.api.nvim_win_get_cursor(0)[1] == 4 end, 20)
  check(vim.api.nvim_win_get_cursor(0)[1] == 4, 'definition jumps to the heading', vim.api.nvim_win_get_cursor(0)[1])

  -- The example manual: the server publishes its diagnostics, and there
  -- are none.
  local published = {}
  local default = vim.lsp.handlers['textDocument/publishDiagnostics']
  vim.lsp.handlers['textDocument/publishDiagnostics'] = function(e, result, ctx, config)
    published[result.uri] = #result.diagnostics
    return default(e, result, ctx, config)
  end
  vim.cmd('edit ++enc=cp437 ' .. vim.fn.fnameescape(manual))
  local manual_buf = vim.api.nvim_get_current_buf()
  uri = vim.uri_from_bufnr(manual_buf)
  vim.wait(10000, function() return published[uri] ~= nil end, 20)
  check(published[uri] == 0 and #vim.diagnostic.get(manual_buf) == 0, 'the example manual opens without diagnostics',
        published[uri])

  vim.lsp.stop_client(vim.lsp.get_active_clients())
end)
if not ok then check(false, 'the script runs', err) end
finish()
