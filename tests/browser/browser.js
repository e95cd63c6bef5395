// Starts the chromium on the PATH, headless, with a fresh profile, runs
// use(browser) and closes it again whatever happens. No browser is
// downloaded, and the sandbox is left off only for root, which it refuses.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

async function withBrowser(use) {
	const chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
	const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morvel-chromium-'));
	const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
		'--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
	if (process.getuid() === 0)
		args.push('--no-sandbox');
	try {
		const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
			ignoreDefaultArgs: ['--headless=new'] });
		try {
			return await use(browser);
		} finally {
			await browser.close();
		}
	} finally {
		fs.rmSync(profile, { recursive: true, force: true });
	}
}

module.exports = { withBrowser };
