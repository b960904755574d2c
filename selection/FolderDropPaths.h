#pragma once

#include <optional>
#include <string>

class QUrl;

// The raw path of a local file URL, made absolute and plain: no empty or "."
// components, no trailing "/". A ".." component is refused rather than
// resolved, as resolving it lexically could name a different folder.
std::optional<std::string> LocalPathOfUrl(const QUrl& url);

// Whether `path` is `folder` itself or below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder);
