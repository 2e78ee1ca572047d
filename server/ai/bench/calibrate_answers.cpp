// Shows how the extractive answerer scores questions on real manuals, to choose the relevance
// below which an answer counts as not found.
//
//   pv_ai_calibrate cases CASES.tsv DATA_DIR   one row per case: manual, the pages that answer
//                                               (1-based, comma-separated; "-" for a question
//                                               off the manual's topic), question; prints each
//                                               case and the ranges
//   pv_ai_calibrate ask FILE QUESTION          the best passages for one question
//   pv_ai_calibrate pages FILE PHRASE          the pages whose text holds a phrase
//   pv_ai_calibrate summary FILE               the summary of one document
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "pv/ai/answer.h"
#include "pv/ai/summarise.h"

namespace {

pv::Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return pv::Bytes(std::istreambuf_iterator<char>(in), {});
}

int runCases(const std::string& casesPath, const std::string& dataDir) {
  std::ifstream in(casesPath);
  std::map<std::string, pv::ai::DocumentSentences> documents;
  double lowestAnswered = 1e9;
  double highestOffTopic = 0;
  int wrongPage = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string manual, page, question;
    std::getline(row, manual, '\t');
    std::getline(row, page, '\t');
    std::getline(row, question);
    auto it = documents.find(manual);
    if (it == documents.end()) {
      const std::string path = manual.front() == '/' ? manual : dataDir + "/" + manual;
      it = documents.emplace(manual, pv::ai::readSentences(readFile(path))).first;
    }
    const auto passages = pv::ai::bestPassages(it->second, question, 1);
    const double relevance = passages.empty() ? 0 : passages.front().relevance;
    const int gotPage = passages.empty() ? -1 : passages.front().page + 1;
    std::string verdict;
    if (page == "-") {
      highestOffTopic = std::max(highestOffTopic, relevance);
      verdict = "off-topic";
    } else if (("," + page + ",").find("," + std::to_string(gotPage) + ",") != std::string::npos) {
      lowestAnswered = std::min(lowestAnswered, relevance);
      verdict = "right page";
    } else {
      ++wrongPage;
      verdict = "WRONG page (want " + page + ")";
    }
    std::printf("%6.3f  p%-4d %-22s %s | %s\n", relevance, gotPage, verdict.c_str(), manual.c_str(),
                question.c_str());
  }
  std::printf("\nlowest relevance of a right-page answer: %.3f\n", lowestAnswered);
  std::printf("highest relevance of an off-topic question: %.3f\n", highestOffTopic);
  std::printf("answers on a wrong page: %d\n", wrongPage);
  std::printf("threshold in use: %.3f\n", pv::ai::kFoundRelevance);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cases" && argc == 4) return runCases(argv[2], argv[3]);
    if (mode == "ask" && argc == 4) {
      const auto document = pv::ai::readSentences(readFile(argv[2]));
      for (const auto& passage : pv::ai::bestPassages(document, argv[3], 5)) {
        std::printf("%.3f page %d: %s\n\n", passage.relevance, passage.page + 1,
                    passage.text.c_str());
      }
      return 0;
    }
    if (mode == "pages" && argc == 4) {
      // The pages (1-based) whose text holds a phrase, to find a case's answer pages.
      std::string phrase = argv[3];
      for (auto& c : phrase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto text = pv::extractText(readFile(argv[2]));
      for (std::size_t p = 0; p < text.pages.size(); ++p) {
        std::string page = text.pages[p].text;
        for (auto& c : page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (page.find(phrase) != std::string::npos) std::printf("%zu ", p + 1);
      }
      std::printf("\n");
      return 0;
    }
    if (mode == "summary" && argc == 3) {
      const auto document = pv::ai::readSentences(readFile(argv[2]));
      for (const auto& sentence : pv::ai::representativeSentences(document)) {
        std::printf("[p%d] %s\n", sentence.page + 1, sentence.text.c_str());
      }
      return 0;
    }
    std::cerr << "usage: pv_ai_calibrate cases CASES.tsv DATA_DIR | ask FILE QUESTION | summary "
                 "FILE\n";
    return 2;
  } catch (const pv::ai::Refusal& e) {
    std::cerr << e.sentence() << " (" << e.what() << ")\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
