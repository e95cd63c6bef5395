// Checks editors/morvel.tmLanguage.json with the TextMate engine of VS Code:
// the scope at each place of places.json, that every code name of
// codes.game is scoped under its own keyword and marked under the other,
// and that every field of every line of lines.game is in its kind's scope.
//   MORVEL_SOURCE=... MORVEL_CODES=... MORVEL_LINES=... node grammar_test.mjs
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import oniguruma from 'vscode-oniguruma';
import textmate from 'vscode-textmate';

const source = process.env.MORVEL_SOURCE;
const here = `${source}/tests/editors`;
const files = { sample: `${source}/sample/gullrock.game`, forms: `${here}/forms.game`, names: `${here}/names.game` };
const suffix = '.morvel-game';
const faults = [];

const wasm = readFileSync(createRequire(import.meta.url).resolve('vscode-oniguruma/release/onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const registry = new textmate.Registry({
	onigLib: Promise.resolve({
		createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
		createOnigString: (text) => new oniguruma.OnigString(text),
	}),
	loadGrammar: async (scopeName) => scopeName === `source${suffix}`
		? textmate.parseRawGrammar(readFileSync(`${source}/editors/morvel.tmLanguage.json`, 'utf8'), 'morvel.tmLanguage.json')
		: null,
});
const grammar = await registry.loadGrammar(`source${suffix}`);

// The innermost scope of each character of each line.
function tokenise(lines) {
	let stack = textmate.INITIAL;
	return lines.map((line) => {
		const result = grammar.tokenizeLine(line, stack);
		stack = result.ruleStack;
		const scopes = [];
		for (const token of result.tokens)
			for (let c = token.startIndex; c < Math.min(token.endIndex, line.length); c++)
				scopes[c] = token.scopes[token.scopes.length - 1];
		return scopes;
	});
}

// The scope of a stretch, or every scope it has where they differ.
function scope(scopes, first, length) {
	const found = new Set(scopes.slice(first, first + length));
	return [...found].join(' + ');
}

const tokenised = {};
for (const [name, path] of Object.entries(files)) {
	const lines = readFileSync(path, 'utf8').split('\n');
	tokenised[name] = { lines, scopes: tokenise(lines) };
}

for (const [file, start, text, , expected] of JSON.parse(readFileSync(`${here}/places.json`, 'utf8')).places) {
	const { lines, scopes } = tokenised[file];
	const l = lines.findIndex((line) => line.startsWith(start));
	const c = l < 0 ? -1 : lines[l].indexOf(text);
	if (c < 0) {
		faults.push(`${file}: no ${JSON.stringify(text)} on a line starting ${JSON.stringify(start)}`);
		continue;
	}
	const got = scope(scopes[l], c, text.length);
	if (got !== expected + suffix)
		faults.push(`${file}:${l + 1}:${c + 1}: ${JSON.stringify(text)} is ${got}, not ${expected}${suffix}`);
}

// Each name under its own keyword, and under the other one as a fault.
const own = { if: 'support.function.condition', do: 'support.function.action' };
const other = { if: 'do', do: 'if' };
const lines = [], expect = [];
for (const line of readFileSync(process.env.MORVEL_CODES, 'utf8').split('\n')) {
	const m = /^  (if|do) ([A-Z]+)/.exec(line);
	if (!m)
		continue;
	lines.push(line, `  ${other[m[1]]} ${m[2]}`);
	expect.push([m[2], own[m[1]]], [m[2], 'invalid.illegal.code']);
}
if (expect.length < 2 * 40)
	faults.push(`${process.env.MORVEL_CODES}: only ${expect.length / 2} code names`);
tokenise(lines).forEach((scopes, n) => {
	const got = scope(scopes, 5, expect[n][0].length);
	if (got !== expect[n][1] + suffix)
		faults.push(`${JSON.stringify(lines[n])} is ${got}, not ${expect[n][1]}${suffix}`);
});

// Every field of every line kind in its scope, by the kind that the
// comment "#: keyword KIND..." before the line names; a text takes the rest.
const fieldScopes = {
	keyword: /^keyword\./, spelling: /^entity\.name\.word$/, number: /^constant\.numeric\.decimal$/,
	item: /^constant\.numeric\.decimal$/, text: /^string\.unquoted\.text$/, word: /^variable\.other\.word$/,
	location: /^constant\.numeric\.decimal$/, start: /^constant\.language\.start$/,
	condition: /^support\.function\.condition$/, action: /^support\.function\.action$/,
	parameter: /^constant\.numeric\.decimal$/, flag_name: /^entity\.name\.item$/, colour: /^constant\.numeric\.decimal$/,
};
const all = readFileSync(process.env.MORVEL_LINES, 'utf8').split('\n');
const kinds = [], kindLines = [];
all.forEach((line, n) => {
	if (n > 0 && all[n - 1].startsWith('#: ')) {
		kinds.push(all[n - 1].split(' ').slice(1));
		kindLines.push(line);
	}
});
if (kindLines.length < 15)
	faults.push(`${process.env.MORVEL_LINES}: only ${kindLines.length} lines`);
tokenise(kindLines).forEach((scopes, n) => {
	const fields = kindLines[n].split(' ');
	let c = 0;
	kinds[n].forEach((kind, k) => {
		const field = kind === 'text' ? fields.slice(k).join(' ') : fields[k] ?? '';
		const got = scope(scopes, c, field.length);
		if (!(kind in fieldScopes))
			faults.push(`${process.env.MORVEL_LINES}: no scope for a field of kind ${kind}`);
		else if (!got.endsWith(suffix) || !fieldScopes[kind].test(got.slice(0, -suffix.length)))
			faults.push(`${JSON.stringify(kindLines[n])}: ${JSON.stringify(field)} (${kind}) is ${got}`);
		c += field.length + 1;
	});
});

for (const fault of faults)
	console.error(fault);
process.exit(faults.length ? 1 : 0);
