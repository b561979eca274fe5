/*
 * Works out where each input channel is captured and which decoder feeds it, and stores that in
 * viParam. InitViChnAttr picks one source by machine variant: the TVI device records (46-48), a
 * table board with one list per group of fields, or a rule that computes the place from the
 * channel number. On TVI boards viDev_Info is filled first, because the channel placement searches
 * it. Fields the chosen source does not give keep what viParam held before.
 */
#include "vin/vi_board_attr.h"

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "vin/vi_detect.h"
#include "vin/vi_param.h"

uint32_t bMixAdOff;

namespace {

// A pair: VI device and channel, or decoder chip and input, or GPIO row and bit.
struct Pair {
  uint8_t a, b;
};
// `n` entries of a pattern, repeated `times` times.
struct Seg {
  const Pair* p;
  uint8_t n;
  uint8_t times;
};
constexpr uint32_t kMaxSegs = 3;
struct Column {
  Seg seg[kMaxSegs];
};

// Entry `idx` of a column; false beyond its list.
bool ColumnAt(const Column& c, uint32_t idx, Pair* out) {
  // Each segment passed over takes its length off idx. On variant 43, channel 17 skips the 16
  // entries of the doubled kDc44, reaches entry 1 of kDc32 and gets device 3, VI channel 6.
  for (const Seg& s : c.seg) {
    if (!s.p) break;
    uint32_t len = static_cast<uint32_t>(s.n) * s.times;
    if (idx < len) {
      *out = s.p[idx % s.n];
      return true;
    }
    idx -= len;
  }
  return false;
}

// Entry n places channel n. The VI channel is four times the device in kDc22 and kDc31, and twice
// the device in the other kDc lists.
constexpr Pair kDc22[] = {{3, 12}, {2, 8}, {1, 4}};
constexpr Pair kDc28[] = {{5, 10}, {4, 8}, {3, 6}, {2, 4}};
constexpr Pair kDc29[] = {{5, 10}, {4, 8}, {3, 6}, {2, 4}, {7, 14}, {6, 12}, {1, 2}};
constexpr Pair kDc30[] = {{5, 10}, {4, 8}, {7, 14}, {6, 12}, {1, 2}, {0, 0}, {3, 6}, {2, 4},
                          {5, 10}, {4, 8}, {3, 6}, {2, 4}, {7, 14}, {6, 12}, {1, 2}};
constexpr Pair kDc31[] = {{3, 12}, {2, 8}, {1, 4}, {0, 0}};
constexpr Pair kDc32[] = {{2, 4}, {3, 6}, {4, 8}, {5, 10}, {1, 2}, {0, 0}, {6, 12}, {7, 14}};
constexpr Pair kDc34[] = {{2, 4}, {3, 6}, {4, 8}, {5, 10}, {0, 0}, {1, 2}, {6, 12}, {7, 14}};
constexpr Pair kDc33[] = {{2, 4}, {3, 6}, {4, 8}, {5, 10}, {0, 0}, {1, 2}, {6, 12}, {7, 14},
                          {6, 12}, {7, 14}, {4, 8}, {5, 10}, {2, 4}, {3, 6}, {0, 0}, {1, 2}};
constexpr Pair kDc36[] = {{6, 12}, {7, 14}, {4, 8}, {5, 10}, {2, 4}, {3, 6}, {0, 0}, {1, 2},
                          {2, 4}, {3, 6}, {4, 8}, {5, 10}, {0, 0}, {1, 2}, {6, 12}, {7, 14}};
constexpr Pair kDc37[] = {{4, 8}, {5, 10}, {0, 0}, {1, 2}, {6, 12}, {7, 14}, {4, 8}, {5, 10}};
constexpr Pair kDc39[] = {{6, 12}, {7, 14}, {4, 8}, {5, 10}};
constexpr Pair kDc44[] = {{6, 12}, {7, 14}, {4, 8}, {5, 10}, {2, 4}, {3, 6}, {0, 0}, {1, 2}};

// The SD lists count a chip's inputs down, the HD lists count them up: channel 0 of variant 31 is
// SD input 3 but HD input 0 of chip 0.
constexpr Pair kSd31[] = {{0, 3}, {0, 2}, {0, 1}, {0, 0}};
constexpr Pair kHd31[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
constexpr Pair kSd32[] = {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 3}, {1, 2}, {1, 1}, {1, 0}};
constexpr Pair kHd32[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};

constexpr Pair kGp31[] = {{8, 4}, {8, 5}, {8, 3}, {12, 7}};
constexpr Pair kGp32[] = {{15, 5}, {15, 6}, {15, 7}, {16, 0}, {16, 1}, {16, 2}, {16, 3}, {16, 4}};
constexpr Pair kGp33[] = {{6, 1}, {6, 2}, {6, 4}, {8, 0}, {8, 1}, {7, 0}, {7, 1}, {8, 2}};
constexpr Pair kGp44[] = {{8, 5}, {8, 4}, {8, 3}, {8, 0}, {8, 1}, {9, 4}, {9, 3}, {8, 2}};
constexpr Pair kGp43[] = {{16, 1}, {16, 2}, {16, 3}, {16, 4}, {13, 3}, {13, 4}, {15, 3}, {15, 2}};

// SD chip index rules of the table boards.
enum SdIdxRule : uint8_t { kSdIdxZero, kSdIdxChanDiv4, kSdIdxBit2 };

struct TableBoard {
  uint8_t viFirst, viLast;
  Column dc, sd, hd, gpio;
  SdIdxRule sdIdx;
};

// Both macros fill the first segment and leave the other two null, which is where ColumnAt stops.
// `arr` has to be a real array, or sizeof would give a wrong entry count.
#define S1(arr) {{{arr, sizeof(arr) / sizeof(Pair), 1}}}
#define SN(arr, k) {{{arr, sizeof(arr) / sizeof(Pair), k}}}
constexpr Column kNone{};

// The ranges do not overlap, so the order of rows is free. Repeating a list starts its chip
// numbers over: on variant 33 channel 8 gets SD chip 0, input 3, just like channel 0.
constexpr TableBoard kTableBoards[] = {
    {22, 22, S1(kDc22), kNone, kNone, kNone, kSdIdxZero},
    {23, 23, S1(kDc32), kNone, kNone, kNone, kSdIdxChanDiv4},
    {28, 28, S1(kDc28), kNone, kNone, kNone, kSdIdxZero},
    {29, 29, S1(kDc29), kNone, kNone, kNone, kSdIdxChanDiv4},
    {30, 30, S1(kDc30), kNone, kNone, kNone, kSdIdxBit2},
    {31, 31, S1(kDc31), S1(kSd31), S1(kHd31), S1(kGp31), kSdIdxZero},
    {32, 32, S1(kDc32), S1(kSd32), S1(kHd32), S1(kGp32), kSdIdxZero},
    {34, 35, S1(kDc34), S1(kSd32), S1(kHd32), S1(kGp32), kSdIdxZero},
    {33, 33, S1(kDc33), SN(kSd32, 2), SN(kHd32, 2), {{{kGp32, 8, 1}, {kGp33, 8, 1}}}, kSdIdxZero},
    {36, 36, S1(kDc36), SN(kSd32, 2), SN(kHd32, 2), {{{kGp33, 8, 1}, {kGp32, 8, 1}}}, kSdIdxZero},
    {37, 38, S1(kDc37), SN(kHd31, 2), SN(kHd31, 2), kNone, kSdIdxZero},
    {39, 39, SN(kDc39, 4), SN(kSd31, 4), SN(kHd31, 4), kNone, kSdIdxZero},
    {40, 42, SN(kDc39, 4), SN(kHd31, 4), SN(kHd31, 4), kNone, kSdIdxZero},
    {44, 45, SN(kDc44, 4), SN(kSd32, 4), SN(kHd32, 4), SN(kGp44, 4), kSdIdxZero},
    {43, 43, {{{kDc44, 8, 2}, {kDc32, 8, 1}}}, SN(kSd32, 3), SN(kHd32, 3), {{{kGp44, 8, 2}, {kGp43, 8, 1}}},
     kSdIdxZero},
};
#undef S1
#undef SN

// Boards given by a rule.
enum PlaceRule : uint8_t { kRuleChan, kRuleIndexInChip, kRuleSwap16, kRuleSwap };
struct RuleBoard {
  uint8_t viFirst, viLast;
  PlaceRule place;
};
// The first match wins, so 8-9 has to stand before 0-19, which covers them too.
constexpr RuleBoard kRuleBoards[] = {
    {20, 20, kRuleChan}, {21, 21, kRuleIndexInChip}, {25, 27, kRuleIndexInChip},
    {8, 9, kRuleSwap16}, {0, 19, kRuleSwap},         {24, 24, kRuleSwap},
};
// Neighbouring groups of four change places: 0 becomes 4, 5 becomes 1, 8 becomes 12. Numbers from
// 16 up pass unchanged.
constexpr uint8_t kSwapOrder[16] = {4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11};
uint32_t Swap(uint32_t n) { return n < 16 ? kSwapOrder[n] : n; }

// The VI device records of the TVI boards.
struct TviDev {
  // slotA and slotB are the two channels on the device, and adChip is either of them divided by 4.
  // Paired devices name each other and share a decoder chip.
  uint8_t viType, dev, pairDev, slotA, slotB, adChip, hdPort, nvpHdPort, sdPort, gpioRow, gpioBit;
};
constexpr uint8_t kUnset = 0xFF;
constexpr TviDev kTviDevs[] = {
    {46, 0, kUnset, 2, 3, 0, 1, 1, 2, 0, 1},           {46, 1, kUnset, 0, 1, 0, 0, 0, kUnset, kUnset, kUnset},
    {47, 0, 1, 6, 7, 1, 2, 0, 1, 8, 6},                 {47, 1, 0, 4, 5, 1, 1, 1, 2, 8, 3},
    {47, 2, 3, 2, 3, 0, 2, 0, 1, 8, 5},                 {47, 3, 2, 0, 1, 0, 1, 1, 2, 8, 4},
    {48, 0, 1, 8, 9, 2, 1, 1, 2, 16, 1},                {48, 1, 0, 10, 11, 2, 2, 0, 1, 16, 2},
    {48, 2, 3, 0, 1, 0, 1, 1, 2, 15, 5},                {48, 3, 2, 2, 3, 0, 2, 0, 1, 15, 6},
    {48, 4, 5, 4, 5, 1, 1, 1, 2, 15, 7},                {48, 5, 4, 6, 7, 1, 2, 0, 1, 16, 0},
    {48, 6, 7, 12, 13, 3, 1, 1, 2, 16, 3},              {48, 7, 6, 14, 15, 3, 2, 0, 1, 16, 4},
};
// VI channel of each TVI channel, in channel order.
constexpr uint8_t kTviViChn46[] = {4, 6, 0, 2};
// The VI channel lists have to agree with the slots in kTviDevs. Channel 0 of variant 47 is in the
// first slot of device 3, hence 4 * 3 = 12; variant 48 has two VI channels a device, so its
// channel 0 on device 2 gets 4.
constexpr uint8_t kTviViChn47[] = {12, 13, 8, 9, 4, 5, 0, 1};
constexpr uint8_t kTviViChn48[] = {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 12, 13, 14, 15};

uint32_t IndexInChip(uint32_t chan) {
  uint32_t chip = GetChipOfChan(chan);
  // Falls back to the channel number when the chip is out of range or the channel lies before the
  // chip's first, so the subtraction cannot wrap. With a first channel of 8, channel 10 gives 2.
  return chip < kCascadePositions && chan >= g_DspChanRange[chip].first ? chan - g_DspChanRange[chip].first : chan;
}

// The decoder inputs of an HD rule board's n-th input: the TP28xx chips take four
// inputs each, the SD chip beside them four or, as TW2968, eight. The detection reads
// each channel's own port with these; left at 0, every channel would read input 0 of
// chip 0.
void PlaceDecoderInputs(uint32_t n, ViParam* p) {
  const uint32_t sdPer = g_pDspInitPara->boardTypeEx == 16 ? 8 : 4;
  p->hdAdChip = n / 4, p->hdAdChn = n % 4;
  p->sdAdChip = n / sdPer, p->sdAdChn = n % sdPer;
}

void PlaceByRule(uint32_t chan, PlaceRule rule, uint32_t viType, ViParam* p) {
  uint32_t i = IndexInChip(chan);
  switch (rule) {
    case kRuleChan:
      p->ViDev = 2 * chan, p->ViChn = 4 * chan, p->sdChipIdx = 1;
      PlaceDecoderInputs(chan, p);
      break;
    case kRuleIndexInChip:
      p->ViDev = 2 * i, p->ViChn = 4 * i;
      // Goes by the channel number, not the index in the chip: apart from variant 21, channels 0-3
      // select SD chip 1 and channels 4-7 chip 0.
      p->sdChipIdx = viType == 21 ? chan / 4 : ((chan & 4) == 0 ? 1 : 0);
      PlaceDecoderInputs(i, p);
      break;
    case kRuleSwap16:
      // Channel 21 counts as 5: device 2, VI channel 1, SD chip 0. Both swap rules leave the
      // decoder chip and input fields alone.
      p->ViDev = 2 * ((chan % 16) / 4), p->ViChn = Swap(chan % 16), p->sdChipIdx = (chan % 16) >= 8;
      break;
    case kRuleSwap:
      p->ViDev = 0, p->ViChn = Swap(chan), p->sdChipIdx = viType == 1 && chan >= 8 && chan <= 15;
      break;
  }
}

void PlaceByTable(uint32_t chan, const TableBoard& b, ViParam* p) {
  Pair v{};
  if (ColumnAt(b.dc, chan, &v)) p->ViDev = v.a, p->ViChn = v.b;
  if (ColumnAt(b.sd, chan, &v)) p->sdAdChip = v.a, p->sdAdChn = v.b;
  if (ColumnAt(b.hd, chan, &v)) p->hdAdChip = v.a, p->hdAdChn = v.b;
  if (ColumnAt(b.gpio, chan, &v)) p->pathGpio = GpioWord(v.a, v.b, 0);
  // Channel 9 gives 2 by the division but 0 by the bit, which alternates between two chips every
  // four channels.
  p->sdChipIdx = b.sdIdx == kSdIdxChanDiv4 ? chan / 4 : b.sdIdx == kSdIdxBit2 ? (chan >> 2) & 1 : 0;
}

void FillTviDevices(uint32_t viType) {
  for (const TviDev& t : kTviDevs) {
    if (t.viType != viType) continue;
    ViDevInfo& d = viDev_Info[t.dev];
    if (t.pairDev != kUnset) d.pairDev = t.pairDev;
    d.viWorkMode = 1;
    d.slotChan[0] = t.slotA, d.slotChan[1] = t.slotB, d.slotChan[2] = 255, d.slotChan[3] = 255;
    d.adChip = t.adChip, d.hdPort = t.hdPort, d.nvpHdPort = t.nvpHdPort;
    if (t.sdPort != kUnset) d.sdPort = t.sdPort;
    if (t.gpioRow != kUnset) d.sdGpioSet = GpioWord(t.gpioRow, t.gpioBit, 0);
    if (viType == 48)
      printf("InitViChnAttr videv = %d row = %d,bit = %d,value = %d\n", t.dev, GpioRow(d.sdGpioSet),
             GpioBit(d.sdGpioSet), GpioLevel(d.sdGpioSet));
  }
}

}  // namespace

bool IsTviDevListed(uint32_t viType, uint32_t dev) {
  for (const TviDev& t : kTviDevs)
    if (t.viType == viType && t.dev == dev) return true;
  return false;
}

namespace {

void PlaceTvi(uint32_t chan, uint32_t viType, ViParam* p) {
  const uint8_t* chns = viType == 46 ? kTviViChn46 : viType == 47 ? kTviViChn47 : kTviViChn48;
  uint32_t n = viType == 46 ? sizeof(kTviViChn46) : viType == 47 ? sizeof(kTviViChn47) : sizeof(kTviViChn48);
  // A channel beyond the variant's list (4, 8 or 16 long) keeps its fields; going on would read
  // past the array.
  if (chan >= n) return;
  // The listed devices are numbered from 0 without gaps and carry all the channels that pass the
  // check above, so the search ends before a device whose slots were not filled. Channel 5 of
  // variant 47 matches device 1: VI channel 5, decoder chip 1, port 1, GPIO row 8 bit 3.
  for (uint32_t dev = 0; dev < kViDevCnt; ++dev) {
    const ViDevInfo& d = viDev_Info[dev];
    if (d.slotChan[0] != chan && d.slotChan[1] != chan) continue;
    // Both inputs of a device share its decoder chip; a slot channel's number
    // modulo 4 is its decoder port. The NVP6124 beside the TVI decoder takes the
    // same camera inputs: the same chip and input, which is also the order in which
    // its start-up counts the channels (four a chip) and its status names the ports.
    p->ViDev = dev, p->ViChn = chns[chan];
    p->hdAdChip = p->sdAdChip = p->hdNvpChip = d.adChip;
    p->hdAdChn = p->sdAdChn = p->hdNvpPort = chan % 4;
    p->pathGpio = d.sdGpioSet;
    printf("chan = %d videv = %d,vichn = %d\n", chan, p->ViDev, p->ViChn);
    return;
  }
}

}  // namespace

uint32_t IsViClosed(uint32_t chan) {
  const DspInitPara* d = g_pDspInitPara;
  // Outside variants 31-48 the mask is not consulted and the channel counts as open. The limit on
  // chan keeps the shift below 32. A mask of 5 closes channels 0 and 2.
  if (d->viType < 31 || d->viType > 48 || chan >= 32) return 0;
  return (d->reserved[reserved_word::kChanMask] >> chan) & 1;
}

void InitViChnAttr() {
  const DspInitPara* d = g_pDspInitPara;
  const uint32_t viType = d->viType;
  const uint32_t cnt = d->encChanCnt < kViParamCnt ? d->encChanCnt : kViParamCnt;
  const bool tvi = viType >= 46 && viType <= 48;
  if (tvi) FillTviDevices(viType);
  InitNormStat(viType);
  const TableBoard* table = nullptr;
  for (const TableBoard& b : kTableBoards)
    if (viType >= b.viFirst && viType <= b.viLast) table = &b;
  const RuleBoard* rule = nullptr;
  for (const RuleBoard& r : kRuleBoards)
    if (!rule && viType >= r.viFirst && viType <= r.viLast) rule = &r;
  for (uint32_t chan = 0; chan < cnt; ++chan) {
    ViParam& p = viParam[chan];
    if (tvi)
      PlaceTvi(chan, viType, &p);
    else if (table)
      PlaceByTable(chan, *table, &p);
    else if (rule)
      PlaceByRule(chan, rule->place, viType, &p);
    // Copies of the place just chosen, so these lines have to follow the placement.
    p.sdViDev = p.hdViDev = p.ViDev;
    p.sdViChn = p.hdViChn = p.ViChn;
    p.vdachan = p.ViChn;
    p.bHdMode = viType >= 20 && viType <= 48;
    p.bHdIntf = viType == 22 || viType == 23 || (viType >= 28 && viType <= 45);
    p.bStaticMode = !(viType == 4 || viType == 5 || tvi);
    p.bClosed = IsViClosed(chan);
    if (tvi) printf("chan:%d IsViClosed:%d\n", chan, p.bClosed);
  }
  // These are the table boards that have a GPIO column; the flag is only raised here, not cleared.
  if (cnt && ((viType >= 31 && viType <= 36) || (viType >= 43 && viType <= 45))) bMixAdOff = 1;
}
