// Checks editors/morvel.tmLanguage.json with the TextMate engine of VS Code:
// the scope at each place of places.json, and that every code name of
// codes.game is scoped under its own keyword and marked under the other.
//   MORVEL_SOURCE=... MORVEL_CODES=... node grammar_test.mjs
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

for (const fault of faults)
	console.error(fault);
process.exit(faults.length ? 1 : 0);
