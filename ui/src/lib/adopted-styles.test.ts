import { describe, expect, it } from 'vitest';
import { StyleModule } from './adopted-styles';

const module = (name: string) => new StyleModule({ [`.${name}`]: { color: 'red' } });
const selectors = (root: Document) => [...root.adoptedStyleSheets[0].cssRules].map((r) => (r as CSSStyleRule).selectorText);

describe('the editor styles in an adopted stylesheet', () => {
  it('adds no <style> element and keeps later modules after earlier ones', () => {
    // jsdom adopts no stylesheets; a root is only asked for its list of them.
    const root = { adoptedStyleSheets: [] as CSSStyleSheet[] } as unknown as Document;
    const [a, b, c] = ['a', 'b', 'c'].map(module);
    StyleModule.mount(root, [a, b]);
    expect(selectors(root)).toEqual(['.a', '.b']);
    // A new module goes after the one named before it; one mounted again is not added twice.
    StyleModule.mount(root, [a, c, b]);
    expect(selectors(root)).toEqual(['.a', '.c', '.b']);
    // A module named after one that stood later moves behind it.
    StyleModule.mount(root, [b, a]);
    expect(selectors(root)).toEqual(['.c', '.b', '.a']);
    expect(root.adoptedStyleSheets).toHaveLength(1);
    expect(document.querySelector('style')).toBeNull();
  });
});
