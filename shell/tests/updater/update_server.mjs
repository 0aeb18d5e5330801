// An HTTPS server for the updater's tests, able to misbehave on purpose. It writes the HTTP
// replies itself over TLS, so that it can announce one length and send another.
//
//   node update_server.mjs CERT KEY ROUTES
//
// ROUTES is a JSON file, read anew for every request, mapping a path to a reply:
//   {"status": 200, "body": "text" | "file": "path",
//    "announce": N (Content-Length to send; default the body's length; null: none),
//    "cut": N (close after N body bytes), "endless": true (body without end),
//    "stall": "head" | "body" (say nothing more, before the head or after it),
//    "drip": {"pieces": N, "pause": MS} (the body in N pieces, MS milliseconds apart)}
// Prints {"port": N} once it listens.
import { readFileSync } from 'node:fs';
import tls from 'node:tls';

const [cert, key, routesFile] = process.argv.slice(2);

function reply(socket, route) {
  if (route.stall === 'head') return;
  const body = route.file !== undefined ? readFileSync(route.file) : Buffer.from(route.body ?? '');
  const status = route.status ?? 200;
  const announce = 'announce' in route ? route.announce : body.length;
  let head = `HTTP/1.1 ${status} Status\r\nConnection: close\r\n`;
  if (announce !== null && !route.endless) head += `Content-Length: ${announce}\r\n`;
  if (route.location) head += `Location: ${route.location}\r\n`;
  socket.write(head + '\r\n');
  if (route.stall === 'body') return;
  if (route.drip) {
    const { pieces, pause } = route.drip;
    const size = Math.ceil(body.length / pieces);
    let sent = 0;
    const next = () => {
      if (!socket.writable) return;
      if (sent + size >= body.length) return socket.end(body.subarray(sent));
      socket.write(body.subarray(sent, sent + size));
      sent += size;
      setTimeout(next, pause);
    };
    next();
    return;
  }
  if (route.endless) {
    const piece = Buffer.alloc(64 * 1024, 0x41);
    const pump = () => {
      while (socket.writable && socket.write(piece));
      if (socket.writable) socket.once('drain', pump);
    };
    socket.on('error', () => {});
    pump();
    return;
  }
  socket.end(route.cut !== undefined ? body.subarray(0, route.cut) : body);
}

const server = tls.createServer({ cert: readFileSync(cert), key: readFileSync(key) }, (socket) => {
  let head = '';
  socket.on('error', () => {});
  socket.on('data', function onData(data) {
    head += data.toString('latin1');
    if (!head.includes('\r\n\r\n')) return;
    socket.off('data', onData);
    const path = head.split(' ')[1] ?? '/';
    const routes = JSON.parse(readFileSync(routesFile, 'utf8'));
    const route = routes[path] ?? { status: 404, body: 'not found' };
    reply(socket, route);
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');
});
