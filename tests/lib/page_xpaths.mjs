// XPaths of the page's elements by the texts the user sees, for the tests and measurements that
// drive the real window.
import { literal } from './webdriver.mjs';

export const button = (text) => `//button[normalize-space()=${literal(text)}]`;
export const heading = (text) => `//h1[normalize-space()=${literal(text)}]`;
export const byPlaceholder = (text) => `//input[@placeholder=${literal(text)}]`;
// The entry list's row of the entry titled `title`.
export const row = (title) =>
  `//button[contains(@class,'row')][.//*[contains(@class,'row-title') and normalize-space()=${literal(title)}]]`;
