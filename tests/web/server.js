// The tests' web server on 127.0.0.1: the page from build/web, plus files a test drops beside it
// (scripts, configs) and the cross-promotion descriptor and icons it serves. Records each request.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".json": "application/json", ".png": "image/png",
  ".webmanifest": "application/manifest+json", ".txt": "text/plain" };

// `extra` maps a URL path ("/level0.txt") to the text or bytes served there.
function serve(root, extra = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    requests.push(url.pathname);
    let body = extra[url.pathname];
    if (body === undefined) {
      const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
      if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404);
        res.end();
        return;
      }
      body = fs.readFileSync(file);
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(url.pathname)] || "application/octet-stream",
      "Cache-Control": "no-cache", "Access-Control-Allow-Origin": "*" });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    // `files` is `extra` itself: a test may add files once it knows the server's address.
    resolve({ url: `http://127.0.0.1:${server.address().port}`, requests, files: extra, close: () => server.close() });
  }));
}

module.exports = { serve };
