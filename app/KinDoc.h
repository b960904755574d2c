#pragma once

// The program's document: it holds, reads and writes nothing. All state
// lives in the main window.
class CKinDoc
{
};
