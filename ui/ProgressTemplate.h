#pragma once
// The controls of the "IDD_PROGRESS" dialog template, shared by the dialogs that
// show a worker's progress: a bar without text and a Cancel button that rejects
// the dialog, laid out at a fixed size.

class CDialog;
class QProgressBar;

constexpr int kProgressTemplateBarId = 1169;

// Lays the template's controls into `dialog` and returns its bar (range 0..100
// is set when the dialog opens).
QProgressBar* BuildProgressTemplate(CDialog* dialog);
