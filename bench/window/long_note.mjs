// A note of 1 MB in the real window: on one line of words, on one line without a space, and on many
// lines. Two waits a user has:
//   - from the click on the note's row to the frame that shows it in the detail pane;
//   - from the click on "Bearbeiten" to the frame that shows the editor with the whole note in its
//     note field.
// Beside each, the longest time the page did not answer meanwhile: the longest gap between the
// runs of a 10 ms timer in the page, which a long task holds back.
// The times are taken in the page, with the page's own clock: at the click, and at the second
// animation frame after the DOM change, when the frame holding the change has been painted and
// handed on. The notes are saved through the editor first, as a user pastes one.
//
//   scripts/with-keyring.sh node bench/window/long_note.mjs [PROGRAM ...]
//
// Goals: both waits <= 500 ms for both notes (medians).
import { measurePrograms, median, openWindow, printLoad, summary, unlock } from './window.mjs';

const RUNS = 5;
const GOAL_MS = 500;
const NOTE_LENGTH = 1024 * 1024;

// 1 MB of German words: with `lineLength`, broken into lines of about that many characters.
function noteText(lineLength) {
  const words = ['Schlüssel', 'Konto', 'Wiederherstellung', 'Zugang', 'Tresor', 'Abschnitt', 'Code'];
  let text = '';
  let line = 0;
  for (let i = 0; text.length < NOTE_LENGTH; ++i) {
    const word = words[i % words.length] + (i % 13);
    line += word.length + 1;
    const breakHere = lineLength && line >= lineLength;
    if (breakHere) line = 0;
    text += word + (breakHere ? '\n' : ' ');
  }
  return text.slice(0, NOTE_LENGTH);
}

// A key or a certificate pasted without its line breaks is one line without a space at all.
const NOTES = [
  { title: 'Eine Zeile', text: noteText(0) },
  { title: 'Eine Zeile ohne Leerzeichen', text: 'QmFzZTY0IG9kZXIgbGFuZ2VyIFNjaGzDvHNzZWw'.repeat(NOTE_LENGTH / 32).slice(0, NOTE_LENGTH) },
  { title: 'Viele Zeilen', text: noteText(72) },
];

// Saves a note entry through the editor, as a user pastes one, and waits for its detail pane.
// The field is a text area in older builds; it takes the note from a paste event otherwise.
async function saveNote(title, text) {
  const { until, button, type } = window.bench;
  // The functions run in the page one by one; each finds the note's field by its label.
  const noteField = () => document.getElementById([...document.querySelectorAll('label')].find((l) => l.textContent.trim() === 'Notiz')?.htmlFor);
  (await until('the new-note button', () => button('＋ Notiz'))).click();
  type(await until('the title field', () => document.querySelector('input[placeholder="z. B. GitHub"]')), title);
  const field = await until('the note field', noteField);
  if (field instanceof HTMLTextAreaElement) {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  } else {
    field.focus();
    const clipboardData = new DataTransfer();
    clipboardData.setData('text/plain', text);
    field.dispatchEvent(new ClipboardEvent('paste', { clipboardData, bubbles: true, cancelable: true }));
  }
  button('Speichern').click();
  await until('the saved note', () => button('Bearbeiten') && document.querySelector('.detail h2')?.textContent.endsWith(' ' + title), 120_000);
}

// One run for the note titled `title`: the other entry first, so the pane changes; then the
// note's row, timed to its painted detail pane; then "Bearbeiten", timed to the painted editor.
async function openNote(title, length, head) {
  const { until, painted, button } = window.bench;
  const noteField = () => document.getElementById([...document.querySelectorAll('label')].find((l) => l.textContent.trim() === 'Notiz')?.htmlFor);
  const rowOf = (text) => [...document.querySelectorAll('.list .row')].find((r) => r.querySelector('.row-title').textContent === text);
  const other = await until('the other entry', () => [...document.querySelectorAll('.list .row')].find((r) => !/Zeile/.test(r.textContent)));
  other.click();
  await until('the other entry shown', () => !/Zeile/.test(document.querySelector('.detail h2')?.textContent ?? 'Zeile'), 60_000);
  await painted();

  // The page's answering: the longest wait between two runs of a 10 ms timer.
  let last = performance.now();
  let longest = 0;
  const ticker = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 10);
  const stall = () => {
    const gap = Math.max(longest, performance.now() - last);
    longest = 0;
    last = performance.now();
    return gap;
  };

  const row = rowOf(title);
  stall();
  const clicked = performance.now();
  row.click();
  await until('the note in the detail pane', () => document.querySelector('.detail h2')?.textContent.endsWith(' ' + title) && document.querySelector('.detail .note'), 60_000);
  const shownFrame = await painted();
  const shown = { painted: shownFrame - clicked, stall: stall() };

  const edit = button('Bearbeiten');
  const editClicked = performance.now();
  edit.click();
  const field = await until('the note in the editor', noteField, 60_000);
  const editFrame = await painted();
  const opened = { painted: editFrame - editClicked, stall: stall() };
  clearInterval(ticker);
  // A text area's whole value can be read; the other field shows how the note begins.
  const begins = field.querySelector('.cm-line')?.textContent.slice(0, 50);
  const held = field instanceof HTMLTextAreaElement ? field.value.length === length : begins && head.startsWith(begins);
  if (!held) throw new Error('the editor does not hold the note');
  return { shown, opened };
}

async function measure(program) {
  const window = await openWindow(program, { entries: 1, step: 1 });
  try {
    await unlock(window.session);
    const result = {};
    for (const note of NOTES) {
      await window.session.evaluate(saveNote, note.title, note.text);
      const runs = [];
      for (let run = 0; run < RUNS; ++run) runs.push(await window.session.evaluate(openNote, note.title, note.text.length, note.text.slice(0, 50)));
      result[note.title] = runs;
    }
    return result;
  } finally {
    await window.close();
  }
}

const figures = (r) =>
  NOTES.map(({ title }) => ({
    shown: median(r[title].map((run) => run.shown.painted)),
    opened: median(r[title].map((run) => run.opened.painted)),
  }));
const results = await measurePrograms({
  measure,
  print(r) {
    for (const { title } of NOTES) {
      console.log(`  ${title} (1 MB):`);
      console.log(`    row click to note painted in the detail pane: ${summary(r[title].map((run) => run.shown.painted))}`);
      console.log(`      longest time the page did not answer: ${summary(r[title].map((run) => run.shown.stall))}`);
      console.log(`    "Bearbeiten" to editor painted with the note: ${summary(r[title].map((run) => run.opened.painted))}`);
      console.log(`      longest time the page did not answer: ${summary(r[title].map((run) => run.opened.stall))}`);
    }
  },
  heading: `medians, shown / opened: ${NOTES.map((n) => n.title).join(', ')}`,
  brief(r) {
    return figures(r)
      .map((f) => `${f.shown.toFixed(0)} / ${f.opened.toFixed(0)} ms`)
      .join(', ');
  },
});
const met = results.every((r) => figures(r).every((f) => f.shown <= GOAL_MS && f.opened <= GOAL_MS));
console.log(`goals: a 1 MB note shown and opened in the editor <= ${GOAL_MS} ms (medians): ${met ? 'met' : 'MISSED'}`);
printLoad();
