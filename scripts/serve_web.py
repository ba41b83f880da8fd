#!/usr/bin/env python3
"""Serves a folder of static files (the web game's page) with the content types browsers want for
wasm, the manifest and scripts. Plain HTTP on 127.0.0.1 by default (a secure context for service
workers and audio worklets); --https serves on every address with a self-signed certificate made
by openssl on first use, so that a phone on the same network can open the game.

A file with a precompressed copy beside it (NAME.br, NAME.gz, made by the build) is sent as that
copy to a browser that takes its encoding. Every answer carries its file's time and a tag of its
size and time, so a browser keeps the files and asks only whether they changed (the names do not
change between builds, so nothing may be kept without asking)."""
import argparse
import email.utils
import functools
import http.server
import io
import os
import posixpath
import ssl
import subprocess
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }

    quiet = False

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)

    def end_headers(self):
        # The page's files change with every build under the same names: keep them, but ask
        # first (the service worker keeps them for offline play).
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        # No other site may show the game in a frame (a click-through trap); the second header is
        # for browsers that do not read the first.
        self.send_header("Content-Security-Policy", "frame-ancestors 'none'")
        self.send_header("X-Frame-Options", "DENY")
        super().end_headers()

    def send_head(self):
        if self.path.split("?", 1)[0] == "/healthz":
            # The game asks whether the online board serves it: not this server (no console
            # error for a 404 either).
            body = b'{"status":"static"}'
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return io.BytesIO(body)
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or posixpath.basename(path).endswith((".br", ".gz")):
            return super().send_head()
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        sent, encoding = path, None
        for name, suffix in (("br", ".br"), ("gzip", ".gz")):
            if name in accepted and os.path.isfile(path + suffix) and os.path.getmtime(path + suffix) >= os.path.getmtime(path):
                sent, encoding = path + suffix, name
                break
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        st = os.fstat(f.fileno())
        tag = '"%x-%x%s"' % (st.st_size, int(st.st_mtime_ns // 1000), "-" + encoding if encoding else "")
        modified = email.utils.formatdate(st.st_mtime, usegmt=True)
        if self.headers.get("If-None-Match") == tag:
            f.close()
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(st.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", modified)
        self.end_headers()
        return f


def certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    if not (os.path.exists(key) and os.path.exists(cert)):
        os.makedirs(folder, mode=0o700, exist_ok=True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-subj", "/CN=hopscale-dev", "-keyout", key, "-out", cert], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.chmod(key, 0o600)
    return key, cert


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--https", action="store_true")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        sys.exit(f"serve_web.py: {args.folder} has no index.html")
    host = "0.0.0.0" if args.https else "127.0.0.1"
    Handler.quiet = args.quiet
    handler = functools.partial(Handler, directory=args.folder)
    server = http.server.ThreadingHTTPServer((host, args.port), handler)
    scheme = "http"
    if args.https:
        key, cert = certificate(os.path.join(os.path.dirname(os.path.abspath(args.folder)), "cert"))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    shown = "<this machine's address>" if args.https else host
    print(f"Hopscale is served at {scheme}://{shown}:{args.port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
