import { afterEach, describe, expect, it } from 'vitest';
import { moveFocus, rememberOpener, returnToOpener } from './focus';

function control(html: string): HTMLElement {
  document.body.insertAdjacentHTML('beforeend', html);
  return document.body.lastElementChild as HTMLElement;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('moving the focus after an action', () => {
  it('moves it from the control the action started from, and when it was lost with a control', async () => {
    const from = control('<button>Speichern</button>');
    const target = control('<h2 tabindex="-1">GitHub</h2>');
    from.focus();
    await moveFocus(from, () => target);
    expect(document.activeElement).toBe(target);

    const gone = control('<button>Bearbeiten</button>');
    gone.focus();
    gone.remove();
    const next = control('<input />');
    await moveFocus(null, () => next);
    expect(document.activeElement).toBe(next);
  });

  it('leaves it where the user has gone on meanwhile', async () => {
    const from = control('<button>⟳ Sync</button>');
    const elsewhere = control('<input placeholder="Suchen …" />');
    const target = control('<button>other</button>');
    elsewhere.focus();
    await moveFocus(from, () => target);
    expect(document.activeElement).toBe(elsewhere);
  });

  it('takes the first control that is there', async () => {
    const from = control('<button>Löschen</button>');
    const fallback = control('<button>＋ Login</button>');
    from.focus();
    await moveFocus(from, () => null, () => fallback);
    expect(document.activeElement).toBe(fallback);
  });

  it('returns to the opener by its name once the opener was built anew, and forgets it then', async () => {
    const opener = control('<button data-focus="edit">Bearbeiten</button>');
    rememberOpener(opener);
    opener.remove();
    const tab = control('<button data-focus="tab">Tresor</button>');
    const rebuilt = control('<button data-focus="edit">Bearbeiten</button>');
    await returnToOpener();
    expect(document.activeElement).toBe(rebuilt);

    document.body.focus();
    (document.activeElement as HTMLElement | null)?.blur();
    await returnToOpener();
    expect(document.activeElement).toBe(tab);
  });
});
