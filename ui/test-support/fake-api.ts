// An api whose every method rejects unless the test gives it an answer, small builders of the
// records it answers with, and a way to hold an answer back.
import { vi } from 'vitest';
import type { Api } from '../src/lib/api';
import { newItem } from '../src/lib/items';
import type { Item, ItemSummary, TotpCode, TotpData } from '../src/lib/types';

export type Answers = Partial<Record<keyof Api, (...args: never[]) => unknown>>;

export function fakeApi(answers: Answers): Api & { calls: string[] } {
  const calls: string[] = [];
  const methods = new Map<string, unknown>();
  return new Proxy({ calls } as Api & { calls: string[] }, {
    get: (target, name: string) => {
      if (name === 'calls') return target.calls;
      if (!methods.has(name)) {
        methods.set(
          name,
          vi.fn(async (...args: never[]) => {
            calls.push(name);
            const method = answers[name as keyof Api];
            if (!method) throw `unexpected call ${name}`;
            return method(...args);
          }),
        );
      }
      return methods.get(name);
    },
  });
}

export const row = (id: string, has_totp = false, title = id, subtitle = ''): ItemSummary => ({
  id,
  kind: has_totp ? 'totp' : 'login',
  title,
  subtitle,
  favorite: false,
  has_totp,
});

export const code = (digits: string, seconds_remaining = 12, period = 30): TotpCode => ({
  code: digits,
  seconds_remaining,
  period,
});

export const totp = (secret = 'JBSWY3DPEHPK3PXP', issuer = '', account = ''): TotpData => ({
  secret,
  issuer,
  account,
  algorithm: 'Sha1',
  digits: 6,
  period: 30,
});

export function login(id: string, title: string, password = ''): Item {
  const item = newItem('login');
  return { ...item, id, title, login: { ...item.login!, password } };
}

// Lets a test decide when a call answers.
export function pending<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
