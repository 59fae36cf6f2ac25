// Console output of a benchmark run that also keeps each benchmark's time, the median of its
// repetitions when it has several, so that the program can print its ratios after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CXRapporteurMedianes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // The name without its repetitions: "Fonction" or "Fonction/arguments".
            std::string sNom = run.run_name.function_name;
            if (!run.run_name.args.empty())
                sNom += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration && m_mapTemps.count(sNom) == 0)
                m_mapTemps[sNom] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_mapTemps[sNom] = run.GetAdjustedRealTime();
        }
    }

    // Time of the baseline over time of the code: how many times faster the code is.
    double nRapport(const std::string& sBase, const std::string& sCode) const
    {
        const auto itBase = m_mapTemps.find(sBase);
        const auto itCode = m_mapTemps.find(sCode);
        return itBase != m_mapTemps.end() && itCode != m_mapTemps.end() && itCode->second > 0
                   ? itBase->second / itCode->second
                   : 0.0;
    }

private:
    std::map<std::string, double> m_mapTemps;
};
