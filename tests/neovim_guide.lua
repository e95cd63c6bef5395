-- Run after the editors guide's neovim 0.7 setup as init.lua: opens GAME,
-- waits for its diagnostics, and writes to RESULT the buffer's omnifunc
-- and what K shows at LINE COL (from 1).
local result = assert(io.open(os.getenv('RESULT'), 'w'))
local shown
vim.lsp.handlers['textDocument/hover'] = function(_, res)
  shown = res and res.contents.value or 'none'
end
local published = false
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, res, ctx, config)
  vim.lsp.diagnostic.on_publish_diagnostics(err, res, ctx, config)
  published = true
end
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('GAME')))
vim.wait(20000, function() return published end, 10)
result:write('filetype ', vim.bo.filetype, '\n')
result:write('omnifunc ', vim.bo.omnifunc, '\n')
vim.api.nvim_win_set_cursor(0, { tonumber(os.getenv('LINE')), tonumber(os.getenv('COL')) - 1 })
vim.cmd('normal K')
vim.wait(10000, function() return shown ~= nil end, 10)
result:write('K ', tostring(shown), '\n')
result:close()
vim.cmd('qall!')
