// jsdom lays nothing out and gives ranges no boxes; the note's field measures its text through
// them, so they answer as ranges of text that is not shown.
if (!Range.prototype.getClientRects) {
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
}
