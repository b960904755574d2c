#pragma once
// The mounted volumes that stand for drives (filled in with the folder trees).
