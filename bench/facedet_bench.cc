// Face detection against OpenCV's cascade classifier with the same trained cascade, on
// the same grey pictures in the same run: the astronaut's face pasted at 24-160 pixels
// and three brightness levels on the camera picture, at 352 x 288 and 480 x 320.
// Prints, per picture size and inside parameter 1 (3 and 5), both recalls
// (IoU >= 0.5 with the true box) and our time over OpenCV's.
#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <chrono>
#include <cstdio>
#include <vector>

#include "algo/facedet/fd_test_util.h"

namespace {

struct Scene {
  GreyPic pic;
  TrueBox truth;
};

// Moves the face patch's mean to `mean` (contrast kept).
GreyPic Brightness(const GreyPic& g, double mean) {
  double sum = 0;
  for (uint8_t v : g.pix) sum += v;
  const double shift = mean - sum / double(g.pix.size());
  GreyPic o = g;
  for (uint8_t& v : o.pix) v = uint8_t(std::clamp(v + shift, 0.0, 255.0));
  return o;
}

std::vector<Scene> Scenes(const GreyPic& astro, const GreyPic& camera, int w, int h) {
  std::vector<Scene> out;
  for (int face : {24, 32, 48, 64, 96, 128, 160}) {
    for (double mean : {60.0, 120.0, 200.0}) {
      GreyPic bg = Resample(camera, 0, 0, camera.w, camera.h, w, h);
      const int patch = int(face / kFaceShare + 0.5);
      const int margin = (patch - face) / 2;
      const int x = w / 2 - face / 2 + 7, y = h / 2 - face / 2 - 5;
      Paste(&bg, Brightness(Resample(astro, kFaceCut[0], kFaceCut[1], kFaceCut[2], kFaceCut[3], patch, patch), mean),
            x - margin, y - margin);
      out.push_back({bg, {x, y, face, face}});
    }
  }
  return out;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  cv::setNumThreads(1);
  const GreyPic astro = LoadPgm("astronaut"), camera = LoadPgm("camera");
  if (astro.w == 0 || camera.w == 0) {
    std::fprintf(stderr, "facedet_bench: test pictures missing\n");
    return 1;
  }
  cv::CascadeClassifier cv_cascade(FD_CASCADE_XML);
  if (cv_cascade.empty()) {
    std::fprintf(stderr, "facedet_bench: cannot load %s\n", FD_CASCADE_XML);
    return 1;
  }
  constexpr int kRepeat = 5;
  std::printf("%-9s %-7s %8s %8s %10s %10s %7s\n", "size", "param1", "recall", "cv", "ours ms", "cv ms", "ratio");
  for (auto [w, h] : {std::pair{352, 288}, std::pair{480, 320}}) {
    const std::vector<Scene> scenes = Scenes(astro, camera, w, h);
    // OpenCV once per size (its settings do not change).
    int cv_found = 0;
    std::vector<int> cv_hit(scenes.size()), our_hit(scenes.size());
    auto t0 = std::chrono::steady_clock::now();
    for (int rep = 0; rep < kRepeat; ++rep) {
      for (const Scene& s : scenes) {
        const cv::Mat m(h, w, CV_8UC1, const_cast<uint8_t*>(s.pic.pix.data()));
        std::vector<cv::Rect> rects;
        cv_cascade.detectMultiScale(m, rects, 1.25, 4, 0, cv::Size(24, 24));
        if (rep > 0) continue;
        double best = 0;
        for (const cv::Rect& r : rects) best = std::max(best, IoU(s.truth, {r.x, r.y, r.width, r.height}));
        cv_found += best >= 0.5;
        cv_hit[size_t(&s - scenes.data())] = best >= 0.5;
      }
    }
    const double cv_time = Seconds(std::chrono::steady_clock::now() - t0);
    for (int param1 : {3, 5}) {
      FdInstance in(w, h);
      FdRuleList l = OneRule(RegionRule(1, kWhole));
      in.Set(FD_KEY_RULES, &l, sizeof(l));
      in.Param(FD_PARAM_TRACKING, 0);
      in.Param(FD_PARAM_MIN_NEIGHBOURS, param1);
      int found = 0;
      auto t1 = std::chrono::steady_clock::now();
      for (int rep = 0; rep < kRepeat; ++rep) {
        for (const Scene& s : scenes) {
          in.Load(s.pic);
          FdResult r{};
          in.Process(&r);
          if (rep > 0) continue;
          double best = 0;
          for (int i = 0; i < r.face_count; ++i) best = std::max(best, IoU(s.truth, Pixels(r.face[i], w, h)));
          found += best >= 0.5;
          if (param1 == 5) our_hit[size_t(&s - scenes.data())] = best >= 0.5;
        }
      }
      const double ours = Seconds(std::chrono::steady_clock::now() - t1);
      const double n = double(scenes.size());
      std::printf("%3dx%-5d %-7d %8.2f %8.2f %10.2f %10.2f %7.2f\n", w, h, param1, found / n, cv_found / n,
                  ours * 1000 / (kRepeat * n), cv_time * 1000 / (kRepeat * n), ours / cv_time);
    }
    // Per face size, pictures found (of the three brightness levels) at parameter 1 = 5.
    std::printf("  face size:");
    for (size_t i = 0; i < scenes.size(); i += 3) std::printf(" %4d", scenes[i].truth.w);
    std::printf("\n  ours     :");
    for (size_t i = 0; i < scenes.size(); i += 3) std::printf("  %d/3", our_hit[i] + our_hit[i + 1] + our_hit[i + 2]);
    std::printf("\n  opencv   :");
    for (size_t i = 0; i < scenes.size(); i += 3) std::printf("  %d/3", cv_hit[i] + cv_hit[i + 1] + cv_hit[i + 2]);
    std::printf("\n");
  }
  return 0;
}
