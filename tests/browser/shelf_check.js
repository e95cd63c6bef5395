// node shelf_check.js PAGE OUT: opens a page that morvel --shelf --html
// wrote in Debian's chromium, headless, and writes to OUT as JSON what the
// tests judge: each row of the catalogue in the order shown, with its id,
// its class, the text of each cell, where each of its links leads and
// whether an element of that id is on the page, and the findings listed
// under it; and how many elements the page holds that it never writes
// (what a path or a finding could smuggle in).
// The browser is started as browser.js starts it.
const fs = require('fs');
const path = require('path');
const { withBrowser } = require('./browser');

async function main() {
	const [page, out] = process.argv.slice(2);
	const found = await withBrowser(async browser => {
		const tab = await browser.newPage();
		await tab.goto('file://' + path.resolve(page), { waitUntil: 'load' });
		return await tab.evaluate(() => {
			const written = new Set(['HTML', 'HEAD', 'META', 'TITLE', 'STYLE', 'BODY', 'H1', 'TABLE', 'THEAD', 'TBODY',
				'TR', 'TH', 'TD', 'CODE', 'A', 'UL', 'LI', 'P']);
			const strangers = [...document.querySelectorAll('*')].filter(e => !written.has(e.tagName)).length;
			const rows = [];
			for (const tr of document.querySelectorAll('tbody > tr')) {
				if (tr.classList.contains('findings')) {
					rows[rows.length - 1].findings = [...tr.querySelectorAll('li')].map(li => li.textContent);
					continue;
				}
				rows.push({
					id: tr.id,
					copy: tr.classList.contains('copy'),
					cells: [...tr.children].map(td => td.textContent),
					links: [...tr.querySelectorAll('a')].map(a => ({
						to: a.getAttribute('href'),
						there: document.getElementById(a.getAttribute('href').slice(1)) !== null,
					})),
					findings: [],
				});
			}
			return { rows, strangers };
		});
	});
	fs.writeFileSync(out, JSON.stringify(found));
}

main().catch(e => {
	console.error(`shelf_check.js: ${e.message}`);
	process.exit(1);
});
