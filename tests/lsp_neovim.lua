-- Drives morvel --lsp from neovim's own client, headless: opens the game
-- source GAME, does what each line of the file ASK says and writes what
-- the client received to RESULT, one line each, for the test to compare.
--   diagnostics              the buffer's diagnostics: LINE:COL SEVERITY TEXT
--   hover LINE COL           the hover's text, newlines as \n
--   definition LINE COL      -> LINE:COL of each location
--   references LINE COL      -> LINE:COL of each, the declaration included
--   symbols                  section: its items' names, one line a section
--   set LINE TEXT            replaces the line, as typing would
--   rename LINE COL NAME     renames what stands there and applies the edit:
--                            -> the edits, and the buffer's lines that hold NAME
-- Lines and columns count from 1, as the editor shows them.
local result = assert(io.open(os.getenv('RESULT'), 'w'))
local function say(line)
  result:write(line, '\n')
end

local exit_code
local published = 0
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, res, ctx, config)
  vim.lsp.diagnostic.on_publish_diagnostics(err, res, ctx, config)
  published = published + 1
end

vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('GAME')))
local buf = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = 'morvel',
  cmd = { os.getenv('MORVEL'), '--lsp' },
  root_dir = vim.fn.fnamemodify(os.getenv('GAME'), ':p:h'),
  on_exit = function(code) exit_code = code end,
})
vim.lsp.buf_attach_client(buf, client_id)

local function params(line, col)
  return {
    textDocument = vim.lsp.util.make_text_document_params(buf),
    position = { line = line - 1, character = col - 1 },
    context = { includeDeclaration = true },
  }
end

local function ask(method, p)
  local answers = vim.lsp.buf_request_sync(buf, method, p, 10000)
  local answer = answers and answers[client_id]
  if not answer then return nil end
  return answer.result
end

local function where(loc)
  local r = loc.range or loc.targetRange
  return string.format('%d:%d', r.start.line + 1, r.start.character + 1)
end

local function wait_for_diagnostics(after)
  vim.wait(20000, function() return published > after end, 10)
end

local actions = {}
function actions.diagnostics()
  local list = vim.diagnostic.get(buf)
  table.sort(list, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
  for _, d in ipairs(list) do
    say(string.format('diagnostic %d:%d %d %s', d.lnum + 1, d.col + 1, d.severity, d.message))
  end
end
function actions.hover(line, col)
  local h = ask('textDocument/hover', params(tonumber(line), tonumber(col)))
  say('hover ' .. (h and h.contents.value:gsub('\n', '\\n') or 'none'))
end
function actions.definition(line, col)
  local d = ask('textDocument/definition', params(tonumber(line), tonumber(col)))
  if d and d.range then d = { d } end
  local shown = {}
  for _, loc in ipairs(d or {}) do table.insert(shown, where(loc)) end
  say('definition -> ' .. table.concat(shown, ' '))
end
function actions.references(line, col)
  local shown = {}
  for _, loc in ipairs(ask('textDocument/references', params(tonumber(line), tonumber(col))) or {}) do
    table.insert(shown, where(loc))
  end
  say('references -> ' .. table.concat(shown, ' '))
end
function actions.symbols()
  local p = { textDocument = vim.lsp.util.make_text_document_params(buf) }
  for _, section in ipairs(ask('textDocument/documentSymbol', p) or {}) do
    local names = {}
    for _, item in ipairs(section.children or {}) do table.insert(names, item.name) end
    say(section.name .. ': ' .. table.concat(names, ' | '))
  end
end
function actions.rename(line, col, name)
  local p = params(tonumber(line), tonumber(col))
  p.newName = name
  local edit = ask('textDocument/rename', p)
  local count = 0
  for _, edits in pairs(edit and edit.changes or {}) do count = count + #edits end
  if edit then vim.lsp.util.apply_workspace_edit(edit, 'utf-16') end
  local holding = 0
  for _, text in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, true)) do
    if text:find(name, 1, true) then holding = holding + 1 end
  end
  say(string.format('rename -> %d edits, %d lines', count, holding))
end
function actions.set(line, ...)
  local before = published
  vim.api.nvim_buf_set_lines(buf, tonumber(line) - 1, tonumber(line), true, { table.concat({ ... }, ' ') })
  wait_for_diagnostics(before)
end

wait_for_diagnostics(0)
for request in io.lines(os.getenv('ASK')) do
  local words = vim.split(request, ' ', { plain = true })
  local action = actions[table.remove(words, 1)]
  if action then action(unpack(words)) else say('unknown request ' .. request) end
end

vim.lsp.stop_client(client_id)
vim.wait(10000, function() return exit_code ~= nil end, 10)
say('exit ' .. tostring(exit_code))
result:close()
vim.cmd('qall!')
