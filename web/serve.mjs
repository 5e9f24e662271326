// Serves the browser build and the example remote settings on 127.0.0.1 only:
//   node web/serve.mjs [--root build-web] [--port 8700] [--config data/remote_config_example.json]
// GET of a file under the root (nothing outside it), POST /config answers the remote
// settings as the development config server does. Answers are gzip-compressed when the
// browser accepts it, as a real host would serve them.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".json": "application/json",
  ".txt": "text/plain; charset=utf-8", ".png": "image/png",
};

export function startServer({ root, port = 0, configFile = path.join(here, "..", "data", "remote_config_example.json") }) {
  const base = fs.realpathSync(root);
  const packed = new Map();  // file -> { mtimeMs, gz }: compressed once per version of a file
  const server = http.createServer((req, res) => {
    const send = (status, body, type, file) => {
      const gzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "") && body.length > 512;
      const headers = { "Content-Type": type, "Cache-Control": "no-store" };
      if (gzip) {
        let mtimeMs = 0;
        try { if (file) mtimeMs = fs.statSync(file).mtimeMs; } catch {}
        const hit = file && packed.get(file);
        if (hit && hit.mtimeMs === mtimeMs && hit.size === body.length) body = hit.gz;
        else {
          const size = body.length;
          body = zlib.gzipSync(body, { level: 9 });
          if (file) packed.set(file, { mtimeMs, size, gz: body });
        }
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      res.writeHead(status, headers);
      res.end(body);
    };
    let url;
    try { url = new URL(req.url, "http://127.0.0.1"); } catch { return send(400, Buffer.from("bad request"), "text/plain"); }
    if (url.pathname === "/config") {
      if (req.method !== "POST") return send(405, Buffer.from("POST only"), "text/plain");
      req.resume();
      return req.on("end", () => {
        fs.readFile(configFile, (err, data) => err ? send(500, Buffer.from("no settings"), "text/plain")
                                                  : send(200, data, "application/json"));
      });
    }
    if (req.method !== "GET" && req.method !== "HEAD") return send(405, Buffer.from("GET only"), "text/plain");
    let rel;
    try { rel = decodeURIComponent(url.pathname); } catch { return send(400, Buffer.from("bad path"), "text/plain"); }
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.resolve(base, "." + rel);
    if (file !== base && !file.startsWith(base + path.sep)) return send(403, Buffer.from("outside the root"), "text/plain");
    fs.readFile(file, (err, data) => {
      if (err) return send(404, Buffer.from("not found"), "text/plain");
      send(200, data, types[path.extname(file)] || "application/octet-stream", file);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
  const server = await startServer({ root: arg("--root", "build-web"), port: Number(arg("--port", "8700")),
                                     configFile: arg("--config", undefined) });
  console.log(`Serving on http://127.0.0.1:${server.address().port}/ (Ctrl-C ends it)`);
}
