#!/usr/bin/python3
"""The song's web page in headless chromium: web_test.py PAGE_DIR [OUT_DIR [TEST...]]

Serves PAGE_DIR (scripts/build-web's output) on 127.0.0.1 and drives the page:
Download WAV gives the Linux export's bytes (the pinned player -w hash in
tests/CMakeLists.txt); Play plays the export's first second, bit for bit,
with the elapsed time advancing, and Stop stops it; a browser without
WebAssembly or without AudioWorklet, or a page whose song.wasm does not
load, gets a clear message. Writes the page's
screenshot and the downloaded file to OUT_DIR (default: PAGE_DIR/test).
"""
import functools
import hashlib
import http.server
import pathlib
import re
import shutil
import sys
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE_DIR = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else ROOT / "build-web"
OUT_DIR = pathlib.Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else PAGE_DIR / "test"
RENDER_TIMEOUT = 900  # seconds for the whole song; it takes under two minutes on this machine


def pinned_export_hash():
    """The SHA-256 of player -w's export, as tests/CMakeLists.txt pins it."""
    text = (ROOT / "tests" / "CMakeLists.txt").read_text()
    match = re.search(r"set\(embedded_hash ([0-9a-f]{64})\)", text)
    if not match:
        raise RuntimeError("tests/CMakeLists.txt pins no embedded_hash")
    return match.group(1)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    """A local server of the page and headless chromium, Debian's own."""

    def __init__(self, downloads):
        handler = functools.partial(QuietHandler, directory=str(PAGE_DIR))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                         "--autoplay-policy=no-user-gesture-required", "--window-size=760,700",
                         "--disable-background-timer-throttling", "--disable-renderer-backgrounding"):
            options.add_argument(argument)
        options.add_experimental_option("prefs", {
            "download.default_directory": str(downloads), "download.prompt_for_download": False})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(downloads)})

    def open(self, query="", before_load=None):
        """Loads the page (running before_load's script first) and waits until it settles."""
        script = None
        if before_load:
            script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                 {"source": before_load})["identifier"]
        try:
            self.driver.get(self.url + query)
            self.wait(30).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))
        finally:
            if script:
                self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})

    def wait(self, seconds):
        return WebDriverWait(self.driver, seconds, poll_frequency=0.1)

    def element(self, id):
        return self.driver.find_element(By.ID, id)

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        self.server.server_close()


class WebPageTest(unittest.TestCase):
    browser = None
    export = None  # the downloaded file's bytes, once they are the Linux export's

    @classmethod
    def setUpClass(cls):
        if OUT_DIR.exists():
            shutil.rmtree(OUT_DIR)
        (OUT_DIR / "downloads").mkdir(parents=True)
        cls.browser = Browser(OUT_DIR / "downloads")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def message(self):
        element = self.browser.element("message")
        return "" if element.get_attribute("hidden") is not None else element.text

    def test_1_download_is_the_linux_export(self):
        b = self.browser
        b.open()
        self.assertEqual(self.message(), "")
        b.element("download").click()
        status = b.wait(RENDER_TIMEOUT).until(
            lambda d: b.element("export-status").get_attribute("data-seconds") or self.message() or None)
        self.assertEqual(self.message(), "")
        path = OUT_DIR / "downloads" / "song.wav"
        b.wait(60).until(lambda d: path.exists() and not list(path.parent.glob("*.crdownload")))
        data = path.read_bytes()
        self.assertEqual(hashlib.sha256(data).hexdigest(), pinned_export_hash(),
                         "the page's WAV differs from the Linux export")
        type(self).export = data
        song_seconds = (len(data) - 44) / 4 / int.from_bytes(data[24:28], "little")
        print("\nin-browser render: %.1f s of song in %.1f s (%.2fx real time)"
              % (song_seconds, float(status), song_seconds / float(status)), file=sys.stderr)

    def test_2_play_is_the_export_from_its_first_second(self):
        b = self.browser
        b.open("?capture=1")
        self.assertEqual(self.message(), "")
        self.assertEqual(b.element("length").text, "3:37")
        b.element("play").click()
        b.wait(30).until(lambda d: b.element("play").text == "Stop" or self.message())
        self.assertEqual(self.message(), "")
        played = b.wait(30).until(lambda d: d.execute_script(
            "return window.songCapture ? Array.from(new Uint8Array(window.songCapture.buffer)) : null"))
        b.wait(10).until(lambda d: b.element("elapsed").text == "0:02")
        b.driver.save_screenshot(str(OUT_DIR / "page.png"))
        stats = b.driver.execute_script("""
            const stats = window.songPage.context.playbackStats;
            return stats ? [stats.totalDuration, stats.underrunEvents, stats.underrunDuration] : null""")
        if stats:
            print("\nplayback: %.1f s played, %d underruns (%.3f s)" % tuple(stats), file=sys.stderr)
        self.assertEqual(b.driver.execute_script("return window.songPage.short"), 0,
                         "frames were played as silence: the rendering worker fell behind")
        b.element("play").click()
        self.assertEqual(b.element("play").text, "Play")
        stopped_at = b.element("elapsed").text
        time.sleep(1.5)
        self.assertEqual(b.element("elapsed").text, stopped_at, "the time goes on after Stop")
        if self.export is None:
            self.skipTest("no verified export to compare the first second with (see the download test)")
        self.assertEqual(len(played), 4 * int.from_bytes(self.export[24:28], "little"))
        first = self.export[44:44 + len(played)]
        if bytes(played) != first:
            at = next(i for i in range(len(first)) if played[i] != first[i]) // 4
            self.fail("what plays differs from the export from sample %d on" % at)

    def test_3_a_browser_without_what_it_needs_is_told(self):
        # (what the browser lacks, what the page says, Play usable, Download usable)
        cases = [
            ("delete globalThis.WebAssembly", "needs WebAssembly", False, False),
            ("delete globalThis.AudioWorkletNode", "Playing needs AudioWorklet", False, True),
            ("song.wasm", "The song could not be loaded (song.wasm:", False, False),
        ]
        for lacking, message, play, download in cases:
            with self.subTest(lacking):
                if lacking == "song.wasm":
                    self.browser.driver.execute_cdp_cmd("Network.enable", {})
                    self.browser.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/song.wasm"]})
                    try:
                        self.browser.open()
                    finally:
                        self.browser.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
                else:
                    self.browser.open(before_load=lacking)
                self.assertIn(message, self.message())
                self.assertEqual(self.browser.element("play").is_enabled(), play)
                self.assertEqual(self.browser.element("download").is_enabled(), download)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
