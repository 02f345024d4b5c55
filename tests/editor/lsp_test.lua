-- The language server in a real editor: Neovim's own LSP client, headless.
-- Opens the embedded descriptions, inserts a fault, hovers and completes,
-- and fails with one line naming what went wrong; every wait has a limit.
local exe = assert(os.getenv('SB_EXE'), 'SB_EXE names the program')
local dir = assert(os.getenv('SB_DIR'), 'SB_DIR names the folder of the descriptions')
local transcript_path = os.getenv('SB_TRANSCRIPT')
local limit_ms = 20000

local transcript = {}
local function note(text) table.insert(transcript, text) end

local function fail(text)
  io.stderr:write('nvim lsp test: ' .. text .. '\n')
  error('failed', 0)
end

local function wait_for(what, condition)
  if not vim.wait(limit_ms, condition, 20) then fail('timed out waiting for ' .. what) end
end

local published = {} -- URI -> the last diagnostics published for it

local function errors_of(uri)
  local errors = {}
  for _, d in ipairs(published[uri] or {}) do
    if d.severity == 1 then table.insert(errors, d) end
  end
  return errors
end

local function main()
  vim.o.fileencodings = 'ucs-bom,utf-8,latin1'
  local line_file = dir .. '/Firenze_Bologna_linea.txt'
  local train_file = dir .. '/Firenze_Bologna_1536-.txt'
  local client_id = vim.lsp.start_client({
    name = 'scenario_builder',
    cmd = { exe, 'lsp' },
    root_dir = dir,
    handlers = {
      ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
        published[result.uri] = result.diagnostics
        vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
      end,
    },
  })
  if not client_id then fail('the server did not start') end

  -- The clean sources: no error in either file.
  vim.cmd('edit ' .. vim.fn.fnameescape(line_file))
  local line_buf = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(line_buf, client_id)
  vim.cmd('edit ' .. vim.fn.fnameescape(train_file))
  local train_buf = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(train_buf, client_id)
  local line_uri = vim.uri_from_bufnr(line_buf)
  local train_uri = vim.uri_from_bufnr(train_buf)
  wait_for('the diagnostics of both files', function() return published[line_uri] ~= nil and published[train_uri] ~= nil end)
  if #errors_of(line_uri) ~= 0 then fail('the clean line description has ' .. #errors_of(line_uri) .. ' errors') end
  if #errors_of(train_uri) ~= 0 then fail('the clean train description has ' .. #errors_of(train_uri) .. ' errors') end
  note('clean sources: 0 errors in both files')

  -- A second signal on the cell of the signal at 2250: error 16 on the new line.
  local lines = vim.api.nvim_buf_get_lines(train_buf, 0, -1, false)
  local at
  for i, text in ipairs(lines) do
    if text:find('[codici]', 1, true) then at = i - 1 end
  end
  if not at then fail('no [codici] line in the train description') end
  local fault = 'segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0'
  local changed_at = vim.loop.hrtime()
  vim.api.nvim_buf_set_lines(train_buf, at, at, false, { fault })
  wait_for('error 16 on line ' .. (at + 1), function()
    for _, d in ipairs(errors_of(train_uri)) do
      if tostring(d.code) == '16' and d.range.start.line == at then return true end
    end
    return false
  end)
  local shown = vim.diagnostic.get(train_buf, { severity = vim.diagnostic.severity.ERROR })
  if #shown ~= 1 or shown[1].lnum ~= at then fail('the editor does not show the error on line ' .. (at + 1)) end
  note(string.format('inserted on line %d: %s', at + 1, fault))
  note(string.format('shown on line %d, columns %d-%d: %s', shown[1].lnum + 1, shown[1].col, shown[1].end_col,
    shown[1].message))
  note(string.format('from the change to the diagnostic in the editor: %.0f ms (its debounce and ours included)',
    (vim.loop.hrtime() - changed_at) / 1e6))

  -- Hover on the keyword of that line: the guide's words.
  local function hover(line, character)
    local answers = vim.lsp.buf_request_sync(train_buf, 'textDocument/hover',
      { textDocument = { uri = train_uri }, position = { line = line, character = character } }, limit_ms)
    local answer = answers and answers[client_id]
    if not answer or answer.err or not answer.result then fail('no hover at ' .. line .. ':' .. character) end
    return answer.result.contents.value
  end
  local keyword = hover(at, 2)
  if not keyword:find('a signal', 1, true) or not keyword:find('posizione', 1, true) then
    fail('the hover on segnale does not explain it: ' .. keyword)
  end
  note('hover on segnale:\n' .. keyword)
  local position = hover(at, 12)
  if not position:find('km 2.250', 1, true) or not position:find('cell 46', 1, true) then
    fail('the hover on the position does not give its km and cell: ' .. position)
  end
  -- What the cell holds, in the author's values: the signal written at 2250 whose cell this is.
  if not position:find('signal at 2250 m (cell 46, from 2300 m): sx 2, s1 3, s2 1, s3 1', 1, true) then
    fail('the hover on the position does not give the signal in its author\'s values: ' .. position)
  end
  note('hover on 2250:\n' .. position)

  -- Completion on a new line of the body: the train's keywords.
  vim.api.nvim_buf_set_lines(train_buf, at + 1, at + 1, false, { '' })
  local answers = vim.lsp.buf_request_sync(train_buf, 'textDocument/completion',
    { textDocument = { uri = train_uri }, position = { line = at + 1, character = 0 } }, limit_ms)
  local answer = answers and answers[client_id]
  if not answer or answer.err or not answer.result then fail('no completion') end
  local labels = {}
  for _, item in ipairs(answer.result.items or answer.result) do labels[item.label] = item.insertText end
  for _, wanted in ipairs({ 'segnale', 'stazione', 'rallentamento', 'velocita', 'orologio' }) do
    if not labels[wanted] then fail('completion lacks ' .. wanted) end
  end
  note('completion offers: ' .. table.concat(vim.tbl_keys(labels), ', '))
  note('snippet of segnale: ' .. labels['segnale'])

  -- Edits go to the server as ranges (incremental sync): a locomotive typed
  -- in place of the position, then the whole line deleted.
  local locomotive = '\240\159\154\130' -- U+1F682, two UTF-16 units
  vim.api.nvim_buf_set_text(train_buf, at, 11, at, 15, { locomotive .. ' 2250' })
  local quoted
  wait_for('error 25 quoting the locomotive', function()
    for _, d in ipairs(errors_of(train_uri)) do
      if tostring(d.code) == '25' and d.range.start.line == at then
        quoted = d
        return true
      end
    end
    return false
  end)
  if not quoted.message:find(locomotive .. ' 2250', 1, true) then
    fail('the message does not quote the text as typed: ' .. quoted.message)
  end
  if quoted.range.start.character ~= 11 or quoted.range['end'].character ~= 18 then
    fail(string.format('error 25 spans UTF-16 columns %d-%d, not 11-18', quoted.range.start.character,
      quoted.range['end'].character))
  end
  note(string.format('typed a locomotive into the position: error 25 at columns %d-%d: %s',
    quoted.range.start.character, quoted.range['end'].character, quoted.message:match('^[^\n]*')))
  vim.api.nvim_buf_set_lines(train_buf, at, at + 2, false, {})
  wait_for('no error once the line is deleted', function()
    return published[train_uri] ~= nil and #errors_of(train_uri) == 0 and
      #vim.api.nvim_buf_get_lines(train_buf, 0, -1, false) == #lines
  end)
  local server_lines = vim.api.nvim_buf_get_lines(train_buf, 0, -1, false)
  note(string.format('deleted the line again: 0 errors, %d lines as on disk', #server_lines))

  -- What the editor gets beyond diagnostics: hints, a definition, a quick fix, the layout.
  local function ask(method, params)
    local answers = vim.lsp.buf_request_sync(train_buf, method, params, limit_ms)
    local answer = answers and answers[client_id]
    if not answer or answer.err then fail('no answer to ' .. method) end
    return answer.result
  end
  local function line_starting(text)
    for i, l in ipairs(vim.api.nvim_buf_get_lines(train_buf, 0, -1, false)) do
      if l:sub(1, #text) == text then return i - 1 end
    end
    fail('no line starts with ' .. text)
  end

  local first_signal = line_starting('segnale,    1050')
  local hints = ask('textDocument/inlayHint', { textDocument = { uri = train_uri },
    range = { start = { line = first_signal, character = 0 }, ['end'] = { line = first_signal, character = 0 } } })
  local names, computed = {}, nil
  for _, h in ipairs(hints or {}) do
    if h.kind == 2 then table.insert(names, h.label) else computed = h.label end
  end
  if names[1] ~= 'posizione:' or #names ~= 11 then fail('the hints do not name the 11 values: ' .. table.concat(names, ' ')) end
  if not computed or not computed:find('km 1.050, cell 22', 1, true) then fail('no km and cell hint: ' .. tostring(computed)) end
  note('inlay hints of line ' .. (first_signal + 1) .. ': ' .. table.concat(names, ' ') .. ' | ' .. computed)

  -- A signal on the cell of another: go to definition leads to that other signal.
  local taken = line_starting('segnale,    2250')
  vim.api.nvim_buf_set_lines(train_buf, at, at, false, { fault })
  wait_for('error 16 again', function()
    for _, d in ipairs(errors_of(train_uri)) do
      if tostring(d.code) == '16' and d.range.start.line == at then return true end
    end
    return false
  end)
  local found = ask('textDocument/definition', { textDocument = { uri = train_uri }, position = { line = at, character = 12 } })
  local target = found and (found[1] or found)
  if not target or not target.range then fail('no definition from the faulty signal') end
  vim.api.nvim_set_current_buf(train_buf)
  vim.lsp.util.jump_to_location(target, 'utf-16')
  local row = vim.api.nvim_win_get_cursor(0)[1] - 1
  if row ~= taken then fail('go to definition went to line ' .. (row + 1) .. ', not ' .. (taken + 1)) end
  note('go to definition from line ' .. (at + 1) .. ' leads to line ' .. (row + 1) .. ', the signal on that cell')

  -- Its quick fixes: the first applied, then the pair saved and compiled.
  local actions = ask('textDocument/codeAction', { textDocument = { uri = train_uri },
    range = { start = { line = at, character = 0 }, ['end'] = { line = at, character = 0 } },
    context = { diagnostics = {} } })
  if not actions or #actions < 1 or not actions[1].edit then fail('no quick fix for error 16') end
  vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
  local fixed = vim.api.nvim_buf_get_lines(train_buf, at, at + 1, false)[1]
  wait_for('no error once the fix is applied', function()
    return #errors_of(train_uri) == 0 and vim.api.nvim_buf_get_lines(train_buf, at, at + 1, false)[1] == fixed
  end)
  vim.api.nvim_buf_call(train_buf, function() vim.cmd('silent write') end)
  local compiled = vim.fn.system({ exe, 'compile', line_file, train_file, '--out', dir .. '/fixed' })
  if vim.v.shell_error ~= 0 then fail('the fixed pair does not compile: ' .. compiled) end
  note('quick fix "' .. actions[1].title .. '" applied: ' .. fixed .. '; compiled with status 0')
  vim.api.nvim_buf_set_lines(train_buf, at, at + 1, false, {})

  -- Formatting: a squeezed line laid out again, and the compiled bytes the same.
  local squeezed = vim.api.nvim_buf_get_lines(train_buf, first_signal, first_signal + 1, false)[1]
  local original = squeezed
  squeezed = squeezed:gsub(', +', ',')
  vim.api.nvim_buf_set_lines(train_buf, first_signal, first_signal + 1, false, { squeezed })
  vim.api.nvim_buf_call(train_buf, function() vim.cmd('silent write') end)
  vim.fn.system({ exe, 'compile', line_file, train_file, '--out', dir .. '/before' })
  if vim.v.shell_error ~= 0 then fail('the squeezed pair does not compile') end
  wait_for('the squeezed text checked', function() return published[train_uri] ~= nil and #errors_of(train_uri) == 0 end)
  vim.api.nvim_set_current_buf(train_buf)
  vim.lsp.buf.formatting_sync(nil, limit_ms)
  local laid_out = vim.api.nvim_buf_get_lines(train_buf, first_signal, first_signal + 1, false)[1]
  if laid_out ~= original then fail('formatting gave ' .. laid_out .. ', not ' .. original) end
  vim.api.nvim_buf_call(train_buf, function() vim.cmd('silent write') end)
  vim.fn.system({ exe, 'compile', line_file, train_file, '--out', dir .. '/after' })
  if vim.v.shell_error ~= 0 then fail('the formatted pair does not compile') end
  for _, name in ipairs({ 'Firenze_Bologna_linea.dat', 'Firenze_Bologna_1536.sim', 'Firenze_Bologna_1536.dat' }) do
    local a = vim.fn.readfile(dir .. '/before/' .. name, 'b')
    local b = vim.fn.readfile(dir .. '/after/' .. name, 'b')
    if #a == 0 or table.concat(a, '\n') ~= table.concat(b, '\n') then fail(name .. ' differs after formatting') end
  end
  note('formatting laid out "' .. squeezed .. '" as "' .. laid_out .. '"; the three compiled files are the same')

  -- A buffer that was never saved: checked as the line description its text is.
  vim.cmd('enew')
  local scratch = vim.api.nvim_get_current_buf()
  vim.api.nvim_buf_set_lines(scratch, 0, -1, false, { '[generale]', 'lunghezza percorso, 2000000', '[fine]' })
  vim.lsp.buf_attach_client(scratch, client_id)
  local scratch_uri = vim.uri_from_bufnr(scratch)
  wait_for('error 1 in the unsaved buffer', function()
    for _, d in ipairs(errors_of(scratch_uri)) do
      if tostring(d.code) == '1' and d.range.start.line == 1 then return true end
    end
    return false
  end)
  note('an unsaved buffer (' .. scratch_uri .. '): error 1 on line 2')

  vim.lsp.stop_client(client_id)
  wait_for('the server to stop', function() return vim.lsp.get_client_by_id(client_id) == nil end)
end

local ok, err = pcall(main)
if transcript_path then
  local f = io.open(transcript_path, 'w')
  if f then
    f:write(table.concat(transcript, '\n\n') .. '\n')
    f:close()
  end
end
if not ok then
  if err ~= 'failed' then io.stderr:write('nvim lsp test: ' .. tostring(err) .. '\n') end
  vim.cmd('cquit 1')
end
io.stdout:write('nvim lsp test: passed\n')
vim.cmd('qall!')
