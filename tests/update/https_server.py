#!/usr/bin/env python3
"""HTTPS server for the update tests, on 127.0.0.1 only.

  https_server.py CERT KEY PORT DIR

Writes the port it listens on to DIR/port once it accepts connections.
Answers from DIR/routes.json, read anew for every request:
  {"/path": {"status": 200, "body": "text" | "file": "/abs/path",
             "headers": {"Name": "value"}, "delay": seconds,
             "trickle": {"bytes": n, "then_sleep": seconds},
             "truncate": n}}
/redirect/N answers 302 to /redirect/N-1; /redirect/0 answers 200 "arrived".
Every request is appended to DIR/requests.log as one JSON line.
"""
import http.server
import json
import os
import socketserver
import ssl
import sys
import time

MAX_SLEEP = 60  # bounded, whatever a test asks for

cert, key, port, root = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(json.dumps({"path": self.path, "headers": dict(self.headers.items())}) + "\n")
        if self.path.startswith("/redirect/"):
            n = int(self.path.rsplit("/", 1)[1])
            if n > 0:
                self.answer(302, b"", {"Location": "/redirect/%d" % (n - 1)})
            else:
                self.answer(200, b"arrived", {})
            return
        try:
            with open(os.path.join(root, "routes.json")) as f:
                routes = json.load(f)
        except FileNotFoundError:
            routes = {}
        route = routes.get(self.path)
        if route is None:
            self.answer(404, b"not found", {})
            return
        time.sleep(min(route.get("delay", 0), MAX_SLEEP))
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode()
        truncate = route.get("truncate")
        if truncate is not None:
            # Promise the whole body, send the first bytes, hang up.
            self.send_response(route.get("status", 200))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:truncate])
            self.wfile.flush()
            self.close_connection = True
            return
        trickle = route.get("trickle")
        if trickle:
            self.send_response(route.get("status", 200))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: trickle["bytes"]])
            self.wfile.flush()
            time.sleep(min(trickle["then_sleep"], MAX_SLEEP))
            self.wfile.write(body[trickle["bytes"]:])
            return
        self.answer(route.get("status", 200), body, route.get("headers", {}))

    def answer(self, status, body, headers):
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(root, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(root, "port.tmp"), os.path.join(root, "port"))
server.serve_forever()
