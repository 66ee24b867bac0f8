"""Fixtures of the IMQ driver's autotests: where the samples are, a scratch folder, and a
local HTTP server with range requests for /vsicurl/.

The driver is the built plugin, loaded by GDAL from the folder GDAL_DRIVER_PATH names
(CTest sets it, with TESSAROY_SAMPLES and TESSAROY_FOREIGN)."""
import functools
import http.server
import io
import os
import re
import shutil
import tempfile
import threading

import pytest
from osgeo import gdal

gdal.UseExceptions()


def pytest_configure(config):
    missing = [name for name in ("GDAL_DRIVER_PATH", "TESSAROY_SAMPLES", "TESSAROY_FOREIGN") if name not in os.environ]
    if missing:
        raise pytest.UsageError("set " + ", ".join(missing) + " (CTest does)")


@pytest.fixture(scope="session")
def samples():
    return os.environ["TESSAROY_SAMPLES"]


@pytest.fixture(scope="session")
def foreign():
    return os.environ["TESSAROY_FOREIGN"]


@pytest.fixture(scope="session", autouse=True)
def imq_driver():
    gdal.AllRegister()
    driver = gdal.GetDriverByName("IMQ")
    if driver is None:
        pytest.fail("the IMQ driver is not registered: GDAL_DRIVER_PATH=" + os.environ["GDAL_DRIVER_PATH"])
    return driver


@pytest.fixture
def tmp_folder():
    folder = tempfile.mkdtemp(prefix="imq-autotest-")
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


class RangeRequestHandler(http.server.SimpleHTTPRequestHandler):
    """Serves a folder as http.server does, and answers Range requests (one range) with
    206 Partial Content, as web servers that /vsicurl/ reads from do. Each request is
    logged as (method, path, bytes sent)."""

    def __init__(self, *args, log=None, **kwargs):
        self._log = log
        super().__init__(*args, **kwargs)

    def log_message(self, format, *args):  # quiet
        pass

    def send_head(self):
        match = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        path = self.translate_path(self.path)
        if match is None or not os.path.isfile(path):
            return super().send_head()
        size = os.path.getsize(path)
        start = int(match.group(1))
        end = min(int(match.group(2)) if match.group(2) else size - 1, size - 1)
        if start >= size:
            self.send_error(416)
            return None
        f = open(path, "rb")
        f.seek(start)
        self.send_response(206)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Range", f"bytes {start}-{end}/{size}")
        self.send_header("Content-Length", str(end - start + 1))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        self._range_left = end - start + 1
        return f

    def copyfile(self, source, outputfile):
        left = getattr(self, "_range_left", None)
        sent = 0
        while left is None or left > 0:
            chunk = source.read(65536 if left is None else min(65536, left))
            if not chunk:
                break
            outputfile.write(chunk)
            sent += len(chunk)
            if left is not None:
                left -= len(chunk)
        self._log.append((self.command, self.path, sent))

    def list_directory(self, path):
        """A listing as Apache writes one ("Index of /"), which /vsicurl/ reads to learn a
        file's siblings instead of asking for each side-car file."""
        names = sorted(os.listdir(path))
        body = "<html>\n<head><title>Index of /</title></head>\n<body>\n<h1>Index of /</h1>\n<ul>\n"
        body += "".join(f'<li><a href="{name}"> {name}</a></li>\n' for name in names)
        body += "</ul>\n</body></html>\n"
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self._range_left = None
        return io.BytesIO(data)

    def do_HEAD(self):
        self._log.append(("HEAD", self.path, 0))
        f = self.send_head()
        if f:
            f.close()


class LocalServer:
    def __init__(self, folder):
        self.log = []
        handler = functools.partial(RangeRequestHandler, directory=folder, log=self.log)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}"

    def close(self):
        self._server.shutdown()
        self._server.server_close()


@pytest.fixture
def http_folder(tmp_folder):
    """A scratch folder served over HTTP on the loopback: (folder, server)."""
    server = LocalServer(tmp_folder)
    yield tmp_folder, server
    server.close()
