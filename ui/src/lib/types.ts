// The records the page exchanges with the native side, in their JSON forms.

export type ItemKind = 'login' | 'totp' | 'note' | 'card';
export type TotpAlgorithm = 'Sha1' | 'Sha256' | 'Sha512';

export interface CustomField {
  name: string;
  value: string;
  hidden: boolean;
}

export interface LoginData {
  username: string;
  email: string;
  password: string;
  url: string;
  notes: string;
  custom_fields: CustomField[];
}

export interface TotpData {
  secret: string;
  issuer: string;
  account: string;
  algorithm: TotpAlgorithm;
  // An emptied number input leaves null here until the user types a value again.
  digits: number | null;
  period: number | null;
}

export interface Item {
  id: string;
  kind: ItemKind;
  title: string;
  favorite: boolean;
  folder: string | null;
  login: LoginData | null;
  totp: TotpData | null;
  note: string | null;
  created_at: number;
  updated_at: number;
}

export interface ItemSummary {
  id: string;
  kind: string;
  title: string;
  subtitle: string;
  favorite: boolean;
  has_totp: boolean;
}

export interface TotpCode {
  code: string;
  seconds_remaining: number;
  period: number;
}

export interface SyncStatus {
  connected: boolean;
  name: string;
  sub: string;
  last_revision: number;
}

export interface SyncReport {
  revision: number;
  item_count: number;
}

export interface AccountInfo {
  sub: string;
  name: string;
}

// What the updater's check offers; the page uses only these two fields.
export interface UpdateRecord {
  rid: number;
  version: string;
  [key: string]: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength?: number } }
  | { event: 'Finished'; data?: unknown };
