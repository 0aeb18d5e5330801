// Which field an error text concerns, so that the field can be marked invalid and name the error.
// Only the texts of a check on one field are tied to it; every other text (a file the system
// cannot read, a refusal of a service, a failure carried over from before a lock) concerns the
// action as a whole and marks no field.
export type ErrorField = 'master' | 'repeat' | 'title';

const fieldOf = new Map<string, ErrorField>([
  ['Master-Passwort: mindestens 8 Zeichen.', 'master'],
  ['Master-Passwort muss mindestens 8 Zeichen haben.', 'master'],
  ['Falsches Master-Passwort.', 'master'],
  ['Die Passwörter stimmen nicht überein.', 'repeat'],
  ['Bitte einen Titel angeben.', 'title'],
]);

export function fieldOfError(error: string): ErrorField | null {
  return fieldOf.get(error) ?? null;
}

// The attributes of a field that the error line's text concerns, or none.
export function invalidWhen(concerned: boolean, errorLineId: string) {
  return concerned ? { 'aria-invalid': 'true' as const, 'aria-describedby': errorLineId } : {};
}
