// A small HTTP client for the fakes' own tests: one new connection per request unless an agent
// is given, no redirect following, and the answer as it came.
import { request } from 'node:http';

// Resolves to { status, headers, body } or rejects with the transport error.
export function send(url, { method = 'GET', headers = {}, body, agent = false, signal } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(url, { method, headers, agent, signal }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => {
        if (!res.complete) reject(new Error('answer cut short'));
        else resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') });
      });
      res.on('aborted', () => reject(new Error('answer cut short')));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

export function sendJson(url, method, value, headers = {}) {
  return send(url, {
    method,
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(value),
  });
}

export function sendForm(url, fields, headers = {}) {
  return send(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', ...headers },
    body: new URLSearchParams(fields).toString(),
  });
}
