/*
 * Runs a dialog modally or, while a scope names a board, non-modally in a nested event loop that
 * ends when the dialog finishes.
 */
#include "window/operator_dialog.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

#include "window/board_window.h"

namespace {

CBoardDlg* g_besideBoard = nullptr;  // GUI thread only

}  // namespace

BesideBoardScope::BesideBoardScope(CBoardDlg* board) : m_outer(g_besideBoard) {
  g_besideBoard = board;
}

BesideBoardScope::~BesideBoardScope() { g_besideBoard = m_outer; }

int RunOperatorDialog(QDialog& dialog) {
  const QPointer<CBoardDlg> board = g_besideBoard;
  if (!board) return dialog.exec();
  if (board->QuitConfirmed()) return QDialog::Rejected;
  CBoardDlg::OperatorDialogOpen open(*board);
  dialog.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  QObject::connect(board, &CBoardDlg::quitConfirmed, &dialog, &QDialog::reject);
  dialog.show();
  // A quit sent before exec() is lost, so entering the loop for a dialog that already finished
  // during show() would wait for ever.
  if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
  return dialog.result();
}
