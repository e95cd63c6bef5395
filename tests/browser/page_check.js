// node page_check.js PAGE OUT [SHOTS]: opens a page that morvel --html
// wrote in Debian's chromium, headless, at 1280 and 390 pixels wide, and
// writes to OUT, as one JSON object by width, what the tests judge:
//
//   wider        the elements, outside the map's frame, that reach past the
//                window's right edge
//   scrollWidth  how wide the page scrolls, against the window's width
//   mapTexts     how many texts the map has, and the height in CSS pixels
//                of the lowest
//   texts        the text of every item of the message and location tables
//   usedBy       the text of every "used by" link
//   frame        the map's frame: its left and right edges
//   sections     how many sections there are, and how many link back to
//                the contents
//   selfLinks    the links that point at the section they stand in
//   proseChars   the most characters a line of the location texts holds
//   start        whether location 0's box in the map stands inside the
//                frame, seen as the page opens
//   overview     the links of the scaled view of the whole map, and its
//                size
//   opened       the same page seen by a browser that has no
//                scroll-initial-target, the property turned off by a style
//                put at the end of its head: whether location 0's box
//                stands inside the frame, and whether the frame opened on
//                the half of the drawing, across and down, that holds 0's
//                middle, in each direction the drawing is larger than the
//                frame
//
// With SHOTS, a picture of the window at each width, scrolled to the map,
// goes to SHOTS-WIDTH.png.
// The browser is started as browser.js starts it.
const fs = require('fs');
const path = require('path');
const { withBrowser } = require('./browser');

async function main() {
	const [page, out, shots] = process.argv.slice(2);
	const found = {};
	const plain = out + '.plain.html';
	fs.writeFileSync(plain, fs.readFileSync(page, 'utf8')
		.replace('</head>', '<style>*{scroll-initial-target:none!important}</style>\n</head>'));
	try {
		await withBrowser(async browser => {
			const tab = await browser.newPage();
			for (const [width, height] of [[1280, 900], [390, 844]]) {
				await tab.setViewport({ width, height, deviceScaleFactor: 1, isMobile: width < 500, hasTouch: width < 500 });
				await tab.goto('file://' + path.resolve(page), { waitUntil: 'load' });
				found[width] = await tab.evaluate(() => {
					const frame = document.querySelector('.map');
					const wider = [];
					for (const e of document.body.querySelectorAll('*')) {
						if (frame && (e === frame || frame.contains(e)))
							continue;
						const r = e.getBoundingClientRect();
						if (r.width > 0 && r.right > window.innerWidth + 0.5)
							wider.push(`${e.tagName.toLowerCase()}${e.id ? '#' + e.id : ''}${e.className && typeof e.className === 'string' ? '.' + e.className : ''} to ${Math.round(r.right)}`);
					}
					const heights = frame ? [...frame.querySelectorAll('svg text')].map(t => t.getBoundingClientRect().height) : [];
					const texts = {};
					for (const e of document.querySelectorAll('#messages .item, #locations .item'))
						texts[e.id] = e.querySelector('pre').textContent;
					const box = frame ? frame.getBoundingClientRect() : { left: 0, right: 0 };
					const sections = [...document.querySelectorAll('section')];
					const selfLinks = [...document.querySelectorAll('section a[href^="#"]')]
						.filter(a => a.getAttribute('href') === '#' + a.closest('section').id).map(a => a.outerHTML);
					let proseChars = 0;
					for (const pre of document.querySelectorAll('#locations .item pre')) {
						const probe = document.createElement('span');
						probe.textContent = '0'.repeat(100);
						probe.style.whiteSpace = 'pre';
						pre.appendChild(probe);
						const each = probe.getBoundingClientRect().width / 100;
						probe.remove();
						proseChars = Math.max(proseChars, Math.floor(pre.getBoundingClientRect().width / each));
					}
					let start = false;
					const zero = frame && frame.querySelector('svg a[*|href="#l0"]');
					if (zero) {
						const z = zero.getBoundingClientRect(), f = frame.getBoundingClientRect();
						start = z.left >= f.left && z.right <= f.right && z.top >= f.top && z.bottom <= f.bottom;
					}
					const view = document.querySelector('svg.overview');
					const shown = view ? view.getBoundingClientRect() : { width: 0, height: 0 };
					return {
						start,
						overview: { links: view ? [...view.querySelectorAll('a')].map(a => a.getAttribute('href')) : [],
						            width: shown.width, height: shown.height },
						frame: { left: box.left, right: box.right },
						sections: { count: sections.length,
						            back: sections.filter(e => e.querySelector('a[href="#contents"]')).length },
						selfLinks,
						proseChars,
						wider,
						scrollWidth: document.documentElement.scrollWidth,
						innerWidth: window.innerWidth,
						mapTexts: { count: heights.length, least: heights.length ? Math.min(...heights) : 0 },
						texts,
						usedBy: [...document.querySelectorAll('.uses a')].map(a => a.textContent),
					};
				});
				await tab.goto('file://' + path.resolve(plain), { waitUntil: 'load' });
				found[width].opened = await tab.evaluate(() => {
					const frame = document.querySelector('.map');
					const zero = frame && frame.querySelector('svg a[*|href="#l0"]');
					if (!zero)
						return { start: false, half: false };
					const z = zero.getBoundingClientRect(), f = frame.getBoundingClientRect();
					const d = frame.querySelector('svg').getBoundingClientRect();
					const start = z.left >= f.left && z.right <= f.right && z.top >= f.top && z.bottom <= f.bottom;
					const sameHalf = (low, high, size, shownLow, shownHigh, mid) => size <= shownHigh - shownLow + 1 ||
						((shownLow + shownHigh) / 2 - low < size / 2) === (mid - low < size / 2);
					const half = sameHalf(d.left, d.right, d.width, f.left, f.right, (z.left + z.right) / 2) &&
						sameHalf(d.top, d.bottom, d.height, f.top, f.bottom, (z.top + z.bottom) / 2);
					return { start, half };
				});
				if (shots) {
					await tab.goto('file://' + path.resolve(page) + '#map', { waitUntil: 'load' });
					await tab.screenshot({ path: `${shots}-${width}.png` });
				}
			}
		});
	} finally {
		fs.rmSync(plain, { force: true });
	}
	fs.writeFileSync(out, JSON.stringify(found));
}

main().catch(e => {
	console.error(`page_check.js: ${e.message}`);
	process.exit(1);
});
