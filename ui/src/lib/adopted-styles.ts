// The editor library writes its rules into a <style> element it adds to the document, which a
// policy of style-src 'self' refuses. This stands in for the module it takes its styles from: the
// same rules, put into one constructed stylesheet that the document adopts.
import { StyleModule as RuleSet } from 'style-mod';

type Root = Document | ShadowRoot;
const mounted = new WeakMap<Root, { sheet: CSSStyleSheet; modules: RuleSet[] }>();

export class StyleModule extends RuleSet {
  static override mount(root: Root, modules: RuleSet | RuleSet[]): void {
    let set = mounted.get(root);
    if (!set) {
      set = { sheet: new CSSStyleSheet(), modules: [] };
      mounted.set(root, set);
      root.adoptedStyleSheets = [set.sheet, ...root.adoptedStyleSheets];
    }
    // Later modules take precedence: each new one goes after the one given before it.
    let changed = false;
    let after = -1;
    for (const module of Array.isArray(modules) ? modules : [modules]) {
      const at = set.modules.indexOf(module);
      if (at > after) {
        after = at;
        continue;
      }
      if (at >= 0) {
        set.modules.splice(at, 1);
        --after;
      }
      set.modules.splice(++after, 0, module);
      changed = true;
    }
    if (changed) set.sheet.replaceSync(set.modules.map((m) => m.getRules()).join('\n'));
  }
}
