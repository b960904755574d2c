#pragma once

#include "search/SearchHost.h"

#include <string>
#include <utility>
#include <vector>

namespace kin {

// A host with no window: it hands out two fixed sets, answers every question
// with No and shows nothing. For benchmarks and engine tests.
class CNullHost : public ISearchHost
{
public:
    CNullHost() = default;
    CNullHost(std::vector<std::string> source, std::vector<std::string> target)
        : m_source(std::move(source)), m_target(std::move(target))
    {
    }

    std::vector<std::string> SetItems(ESide side) override
    {
        return side == ESide::Source ? m_source : m_target;
    }
    void EnableTreeInput(bool) override {}
    void RefreshToolBar() override {}
    void ClearResultLists() override {}
    void EnterSearchMode() override {}
    void LeaveSearchMode() override {}
    void ShowStatus(int, const std::string&) override {}
    void ShowStopMessage(const std::string&, EFocusTarget) override {}
    bool AskInterrupt() override { return false; }
    void ShowSummary(const std::string&) override {}
    void ResetRelationshipMode() override {}
    void BeginFileDisplay() override {}
    void EndFileDisplay() override {}
    void ShowCurrentFile(ESide, const std::string&) override {}
    bool ShowsCurrentFile() const override { return false; }
    void ShowProgress() override {}
    void SetProgressPos(int) override {}
    void HideProgress() override {}
    void PumpMessages() override {}
    void ShowRecord(ESide, std::uint64_t) override {}

protected:
    std::vector<std::string> m_source;
    std::vector<std::string> m_target;
};

} // namespace kin
