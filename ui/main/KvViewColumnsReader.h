#pragma once
// Reading a view's columns while the window keeps painting. A view nested many levels deep can take the
// engine seconds to prepare, and the engine seldom calls back while it prepares, so the read runs on a
// worker thread; the window takes only the stop (the box's "停止", Esc in the tree) meanwhile.
class QTreeWidget;
class TKvSqliteTable;

enum class TKvViewRead { Read, Stopped };

// Reads the view's columns into it. Stopped when the user stopped the read (the view keeps no columns):
// a file database is read on a connection of its own, which the read then leaves to finish on its
// thread; the in-memory database, which cannot be opened twice, stops at the engine's next call-back.
// An engine error is shown and ends in EAbort.
TKvViewRead KvReadViewColumns(TKvSqliteTable &view, QTreeWidget *tree);
// Waits for reads that were stopped and still run (at the program's end).
void KvWaitForViewReads();
