// What assistive technology reads for a one-time code: the code and what a press does as its
// name, the seconds left as its description. Neither is a live region, so nothing is announced
// as the seconds run; the current values are read whenever the user comes to the code.
import { formatCode } from './items';
import type { TotpCode } from './types';

export function copyCodeName(code: TotpCode | undefined): string {
  return code ? `Code ${formatCode(code.code)} kopieren` : 'Noch kein Code';
}

export function secondsLeft(code: TotpCode | undefined): string {
  if (!code) return '';
  const seconds = code.seconds_remaining;
  return `noch ${seconds} ${seconds === 1 ? 'Sekunde' : 'Sekunden'}`;
}
