#!/usr/bin/env python3
"""Writes the campaign's level scenes: CampaignOne_Level_1..10, CampaignTwo_Level_1..10 and endless-01.

Run from anywhere: python3 apps/tools/make_campaign_levels.py
Every level is a table below: its bases, its roads, its commanders and its gold time. Roads, the camera, the
background and the clock are laid out from the base positions, so moving a base here moves everything with it.
The written scenes are added to assets/scenes/build.json after the scenes already listed there.
"""
import json
import math
import os
from dataclasses import dataclass
from typing import List, Optional

# ---------------------------------------------------------------------------------------------------------------
# Level data
#
# Bases, one per line:  id  side  type  fortification  capacity  start  production  x  z
#   side: P player, E enemy, O outlander, N neutral;  type: G ground, A aerial
#   production: units per second;  x to the right, z away from the player's side of the screen
# Roads: "a-b" a two-way road (a path each way), "a>b" a one-way road from a to b. A road from a ground base
# to an aerial one is always one-way in effect: aerial bases fly wherever they like and need no road.
# Gold time: a win in at most this many seconds earns the gold badge. The campaign bot, which taps far faster
# than anyone can, needs about two thirds of it (scripts/campaign-table, median over a few seeds).
# ---------------------------------------------------------------------------------------------------------------


@dataclass
class Waves:
    start_sleep: int    # seconds after the level loads before the first backup wave may come
    cooldown: int       # seconds between two waves
    powers: List[int]   # units carried by each wave, in order


@dataclass
class Commander:
    check_period: float
    wild_chance: float
    waves: Optional[Waves] = None


@dataclass
class Level:
    name: str
    bases: str
    roads: str
    enemy: Commander
    outlander: Optional[Commander]
    gold_seconds: int
    endless: bool = False


LEVELS = [
    # --- Campaign One: the rules first, then fortifications, aerial bases, outlanders and waves. ---
    Level("CampaignOne_Level_1", """
        1  P G 1 30 15 1.0   -7.5  0.0
        2  N G 1 20  6 1.0   -3.0  3.0
        3  N G 1 20  6 1.0   -3.0 -3.0
        4  N G 1 30 10 1.0    2.0  0.0
        5  E G 1 30 10 0.7    7.0  0.5
        """, "1-2 1-3 2-3 2-4 3-4 4-5",
        Commander(6.0, 0.15), None, 75),

    Level("CampaignOne_Level_2", """
        1  P G 1 30 15 1.0   -8.0  0.0
        2  N G 1 20  5 1.0   -4.0  3.0
        3  N G 1 20  5 1.0   -4.0 -3.0
        4  N G 2 40 10 1.0    0.0  0.0
        5  N G 1 20  6 1.0    4.0  3.2
        6  E G 1 40 12 0.8    8.0  0.0
        """, "1-2 1-3 1-4 2-4 3-4 2-5 4-5 4-6 5-6",
        Commander(5.5, 0.14), None, 75),

    Level("CampaignOne_Level_3", """
        1  P G 1 40 18 1.0   -8.0 -1.0
        2  N G 1 30  6 1.0   -4.5  2.5
        3  N G 1 30  6 1.0   -4.5 -3.5
        4  N A 1 30 10 1.0   -0.5  3.8
        5  N G 2 30  6 1.0    0.0 -1.2
        6  E G 1 30  8 0.7    4.5 -3.2
        7  E G 1 40 12 0.8    8.0  1.0
        """, "1-2 1-3 2-3 2>4 2-5 3-5 5>4 5-6 5-7 6-7",
        Commander(5.5, 0.13), None, 85),

    Level("CampaignOne_Level_4", """
        1  P G 1 30 16 1.0   -8.0 -2.0
        2  N G 1 20  6 1.0   -4.5  1.0
        3  N G 1 20  5 1.0   -3.5 -3.8
        4  N G 2 40 12 1.0    0.0  0.0
        5  O G 1 30 10 0.8   -0.5  4.2
        6  N G 1 20  6 1.0    3.5 -3.5
        7  E G 1 40 18 0.9    8.0 -1.5
        8  N A 1 30  8 1.0    4.5  3.2
        """, "1-2 1-3 2-3 2-4 2-5 3-4 4-5 4-6 4-7 6-7 5>8 4>8 7>8",
        Commander(5.0, 0.12), Commander(5.0, 0.2), 80),

    Level("CampaignOne_Level_5", """
        1  P G 1 30 15 1.0   -8.0  1.5
        2  P A 1 30  8 0.8   -8.0 -3.0
        3  N G 1 20  6 1.0   -4.0  3.5
        4  N G 1 30  8 1.0   -4.0 -1.0
        5  N G 3 30  6 1.0    0.0  1.5
        6  N G 1 20  5 1.0   -0.5 -3.8
        7  N G 2 40 10 1.0    4.0 -1.0
        8  E G 1 40 20 0.9    8.0  2.5
        9  E A 1 30 14 0.7    8.0 -3.0
        """, "1-3 1-4 3-4 3-5 4-5 4-6 5-7 6-7 5-8 7-8 7>9 1>2 4>2",
        Commander(5.0, 0.11), None, 80),

    Level("CampaignOne_Level_6", """
        1  P G 1 40 18 1.0   -8.5  0.0
        2  N G 1 20  6 1.0   -5.0  3.2
        3  N G 1 20  6 1.0   -5.0 -3.2
        4  N G 2 30 10 1.0   -1.5  0.0
        5  O G 1 30 12 0.9   -1.0  4.3
        6  O A 1 30  8 0.7    2.0  2.0
        7  N G 1 20  5 1.0   -1.0 -4.2
        8  N G 2 40 10 1.0    3.0 -2.5
        9  E G 1 40 18 0.9    8.0 -2.5
        10 E G 2 30 14 0.8    7.5  2.5
        """, "1-2 1-3 2-4 3-4 2-5 4-5 3-7 4-7 7-8 4>8 8-9 9-10 5>10 8-10 4>6 8>6 10>6",
        Commander(4.5, 0.10), Commander(4.5, 0.18), 130),

    Level("CampaignOne_Level_7", """
        1  P G 1 40 18 1.0   -8.5  1.0
        2  P G 1 20  8 0.8   -7.5 -3.5
        3  N G 1 20  6 1.0   -4.5  3.5
        4  N G 2 30  8 1.0   -4.0 -0.5
        5  N A 1 30 10 1.0   -3.0 -4.2
        6  N G 1 20  6 1.0    0.0  2.2
        7  N G 3 40 10 1.0    0.5 -2.2
        8  N G 1 20  6 1.0    4.0  4.0
        9  E G 1 40 16 0.9    5.0  0.0
        10 E A 1 30 10 0.8    8.5  3.0
        11 E G 2 40 14 0.8    8.0 -3.5
        """, "1-3 1-4 2-4 3-4 2>5 4>5 3-6 4-6 4-7 6-7 6-8 6-9 7-9 8-9 9-11 7-11 8>10 9>10",
        Commander(4.5, 0.09, Waves(100, 35, [10, 14, 18])), None, 115),

    Level("CampaignOne_Level_8", """
        1  P G 1 40 20 1.0   -8.5 -1.0
        2  P A 1 30  8 0.8   -8.0  3.5
        3  N G 1 20  6 1.0   -5.0  1.5
        4  N G 1 20  6 1.0   -5.0 -3.8
        5  N G 2 30  8 1.0   -1.5 -1.2
        6  O G 1 40 14 0.9   -1.5  4.0
        7  O G 1 20  8 0.8    1.5  1.5
        8  N G 1 20  6 1.0    1.5 -4.0
        9  N A 2 30 10 1.0    4.5 -1.5
        10 E G 2 40 14 0.9    5.0  3.8
        11 E G 1 40 16 0.9    8.5  0.8
        12 E G 1 30 10 0.8    8.0 -3.8
        """, "1-3 1-4 3-4 3-5 4-5 3-6 5-7 6-7 5-8 4-8 8>9 5>9 7>9 7-10 10-11 11-12 12>8 12>9 1>2 3>2",
        Commander(4.0, 0.08, Waves(90, 30, [12, 16, 20])), Commander(4.5, 0.16), 165),

    Level("CampaignOne_Level_9", """
        1  P G 2 40 20 1.0   -8.5  0.0
        2  P A 1 30 10 0.8   -8.0 -4.0
        3  N G 1 20  6 1.0   -5.5  3.5
        4  N G 1 30  8 1.0   -5.0 -1.5
        5  N G 2 30  8 1.0   -2.0  1.5
        6  N A 1 30  8 1.0   -1.5 -3.5
        7  N G 1 20  6 1.0    1.0  4.2
        8  N G 3 40 10 1.0    1.5 -0.5
        9  N G 1 20  6 1.0    2.0 -4.2
        10 E G 1 40 14 0.9    5.0  2.5
        11 E G 2 40 14 0.9    5.5 -2.5
        12 E A 1 40 12 0.8    8.5  0.0
        13 E G 1 30 12 0.8    8.5  4.2
        """, "1-3 1-4 3-4 3-5 4-5 4>6 5-7 5-8 8-9 7-10 8-10 8-11 9-11 10-11 10-13 11>12 13>12 1>2 4>2 9>6",
        Commander(3.5, 0.07, Waves(80, 28, [12, 16, 20, 24])), None, 140),

    Level("CampaignOne_Level_10", """
        1  P G 2 40 20 1.0   -8.5  1.5
        2  P G 1 30 12 1.0   -8.0 -3.0
        3  P A 1 30  6 0.8   -5.5 -0.5
        4  N G 1 20  6 1.0   -5.0  4.0
        5  N G 2 30  8 1.0   -3.5 -4.0
        6  N G 1 20  6 1.0   -2.0  1.5
        7  O G 2 40 14 0.9    0.0  4.5
        8  O A 1 30 10 0.8    1.0 -1.0
        9  N G 1 20  6 1.0    0.5 -4.5
        10 N G 3 40 10 1.0    3.5  2.0
        11 N G 1 30  8 1.0    3.5 -3.0
        12 E G 1 40 16 0.9    6.0  4.5
        13 E G 2 40 16 0.9    8.5  1.0
        14 E A 1 40 12 0.8    8.5 -3.8
        """, "1-4 1-6 2-5 1-2 4-6 5-6 4-7 6-7 6>8 5-9 9-11 6-9 7-10 10-11 10-12 12-13 10-13 13>11 11>14 13>14 1>3 2>3 6>3",
        Commander(3.5, 0.06, Waves(75, 25, [14, 18, 22, 26])), Commander(4.0, 0.14), 140),

    # --- Campaign Two: the enemy starts bigger and decides faster; outlanders and waves come sooner. ---
    Level("CampaignTwo_Level_1", """
        1  P G 1 30 15 1.0   -7.5  0.0
        2  N G 1 20  6 1.0   -3.0  3.2
        3  N G 1 20  6 1.0   -3.0 -3.2
        4  N G 1 30 10 1.0    2.0  0.0
        5  E G 2 40 14 0.9    7.0  0.0
        """, "1-2 1-3 2-3 2-4 3-4 4-5 2>5",
        Commander(5.0, 0.10), None, 95),

    Level("CampaignTwo_Level_2", """
        1  P G 1 30 16 1.0   -8.0  1.0
        2  N G 1 20  6 1.0   -4.5  3.8
        3  N G 1 20  6 1.0   -4.5 -2.5
        4  N A 1 30 10 1.0   -0.5  1.0
        5  N G 2 30  8 1.0    0.5 -3.8
        6  E G 1 30 10 0.9    4.5  3.5
        7  E G 2 40 14 0.9    8.0 -1.5
        """, "1-2 1-3 2-3 2>4 3>4 3-5 5-7 6-7 6>4 5>4 2-6",
        Commander(4.5, 0.09), None, 75),

    Level("CampaignTwo_Level_3", """
        1  P G 1 30 18 1.0   -8.0  0.0
        2  N G 1 20  6 1.0   -4.5  3.2
        3  N G 2 30  8 1.0   -4.5 -3.2
        4  N G 1 30 10 1.0   -0.5  0.0
        5  O G 1 30 12 0.9   -0.5  4.3
        6  O A 1 30  8 0.8    3.0  2.8
        7  N G 1 20  6 1.0    1.0 -4.0
        8  E G 2 40 16 0.9    8.0 -2.0
        9  E G 1 30 10 0.8    5.0 -1.0
        """, "1-2 1-3 2-4 3-4 2-5 4-5 4-7 3-7 4-9 7-9 9-8 5>6 4>6 9>6",
        Commander(4.5, 0.08), Commander(4.5, 0.18), 140),

    Level("CampaignTwo_Level_4", """
        1  P G 1 40 18 1.0   -8.5  1.0
        2  P A 1 30  8 0.8   -8.0 -3.5
        3  N G 1 20  6 1.0   -4.5  3.5
        4  N G 3 30  6 1.0   -4.0 -1.0
        5  N G 1 20  6 1.0   -0.5  2.0
        6  N A 2 30 10 1.0   -0.5 -3.5
        7  N G 2 40 10 1.0    3.0  0.0
        8  E G 1 30 14 0.9    5.0  4.0
        9  E G 2 40 20 1.0    8.5  0.5
        10 E A 1 30 10 0.8    7.5 -3.5
        """, "1-3 1-4 3-4 3-5 4-5 4>6 5-7 7>6 8>5 7-8 7-9 8-9 9>10 1>2 4>2",
        Commander(4.0, 0.08), None, 105),

    Level("CampaignTwo_Level_5", """
        1  P G 1 40 18 1.0   -8.5 -0.5
        2  P G 1 20  8 0.8   -6.5  3.8
        3  N G 1 20  6 1.0   -5.0 -3.5
        4  N G 2 30  8 1.0   -4.0  0.8
        5  O G 1 30 12 0.9   -1.0  4.5
        6  N G 1 20  6 1.0   -0.5 -2.0
        7  O A 1 30  8 0.8    2.0  2.2
        8  N G 2 30  8 1.0    2.5 -4.0
        9  E G 1 40 18 0.9    5.5  0.0
        10 E A 1 30 10 0.8    8.5  3.8
        11 E G 2 40 18 0.9    8.5 -3.0
        """, "1-3 1-4 2-4 2-5 3-4 3-6 4-6 4-5 5>7 6>7 6-8 6-9 8-11 9-11 9>10 11>10",
        Commander(4.0, 0.07, Waves(90, 30, [12, 16, 20])), Commander(4.0, 0.16), 185),

    Level("CampaignTwo_Level_6", """
        1  P G 2 40 18 1.0   -8.5  1.0
        2  P A 1 30  8 0.8   -8.5 -3.5
        3  N G 1 20  6 1.0   -5.0  3.8
        4  N G 1 30  8 1.0   -5.0 -1.5
        5  N A 1 30  8 1.0   -2.0  1.5
        6  N G 3 40 10 1.0   -1.5 -3.0
        7  N G 1 20  6 1.0    1.0  4.2
        8  N G 2 30  8 1.0    2.0 -0.5
        9  N G 1 20  6 1.0    2.5 -4.3
        10 E G 1 40 16 0.9    5.5  2.5
        11 E G 2 40 16 0.9    6.0 -2.5
        12 E A 1 40 12 0.8    8.5  0.0
        """, "1-3 1-4 3-4 3>5 4>5 4-6 3-7 7-8 6-8 6-9 8-9 7-10 8-10 8-11 9-11 10-11 10>12 11>12 1>2 4>2",
        Commander(3.5, 0.07, Waves(80, 28, [14, 18, 22])), None, 105),

    Level("CampaignTwo_Level_7", """
        1  P G 2 40 20 1.0   -8.5  0.0
        2  P G 1 20  8 0.8   -7.0  4.2
        3  N G 1 20  6 1.0   -6.0 -3.8
        4  N G 2 30  8 1.0   -4.5  1.0
        5  O G 1 40 14 0.9   -2.0  4.5
        6  N G 1 20  6 1.0   -1.5 -1.0
        7  O A 1 30  8 0.8   -1.5 -4.3
        8  N G 3 40 10 1.0    1.5  2.0
        9  N G 1 20  6 1.0    2.0 -3.0
        10 E G 1 40 16 0.9    5.0  4.0
        11 E G 2 40 16 0.9    5.5  0.0
        12 E A 1 30 10 0.8    8.5  2.5
        13 E G 1 40 14 0.9    8.0 -3.5
        """, "1-3 1-4 2-4 2-5 3-6 4-6 4-5 5-8 6-8 6-9 3>7 6>7 8-10 8-11 9-11 13>9 11-13 10-11 10>12 11>12",
        Commander(3.5, 0.06, Waves(75, 26, [14, 18, 22, 26])), Commander(4.0, 0.14), 190),

    Level("CampaignTwo_Level_8", """
        1  P G 2 40 20 1.0   -8.5  1.5
        2  P A 1 30 10 0.8   -8.5 -3.0
        3  N G 1 20  6 1.0   -5.5  4.2
        4  N G 1 30  8 1.0   -5.0 -0.5
        5  N G 2 20  6 1.0   -4.5 -4.3
        6  N G 3 40 10 1.0   -1.5  2.0
        7  N A 1 30  8 1.0   -1.5 -2.2
        8  N G 1 20  6 1.0    1.0  4.5
        9  N G 2 30  8 1.0    1.5 -4.5
        10 N G 1 30  8 1.0    2.0  0.0
        11 E G 1 40 16 0.9    5.0  3.5
        12 E G 2 40 16 0.9    5.0 -2.5
        13 E A 1 40 12 0.8    8.5  0.5
        14 E G 1 40 14 0.9    8.5 -4.0
        """, "1-3 1-4 3-4 4-5 3-6 4-6 4>7 5>7 6-8 6-10 5-9 9-10 8-11 10-11 10-12 9-12 11-12 12-14 11>13 14>13 9>7 1>2 4>2 5>2",
        Commander(3.0, 0.05, Waves(70, 24, [16, 20, 24, 28])), None, 140),

    Level("CampaignTwo_Level_9", """
        1  P G 2 40 20 1.0   -8.5  0.5
        2  P G 1 30 12 1.0   -7.5 -4.0
        3  P A 1 30  6 0.8   -8.0  4.5
        4  N G 1 20  6 1.0   -5.0  2.5
        5  N G 2 30  8 1.0   -4.5 -1.5
        6  O G 2 40 16 0.9   -2.0  4.5
        7  N G 1 20  6 1.0   -1.5  0.5
        8  N A 2 30  8 1.0   -2.5 -4.3
        9  O G 1 30 10 0.9    1.5  2.5
        10 N G 3 40 10 1.0    1.5 -2.0
        11 N G 1 20  6 1.0    4.0  4.5
        12 E G 1 40 16 0.9    5.0  0.5
        13 E G 2 40 16 0.9    5.0 -4.0
        14 E A 1 40 12 0.8    8.5  2.5
        15 E G 1 40 14 0.9    8.5 -1.5
        """, "1-4 1-5 2-5 4-5 4-6 4-7 5-7 5>8 2>8 6-9 7-9 7-10 9-11 9-12 10-12 13>10 11-12 12-15 13-15 11>14 15>14 1>3 4>3",
        Commander(3.0, 0.04, Waves(65, 22, [16, 20, 24, 28, 32])), Commander(3.5, 0.12), 200),

    Level("CampaignTwo_Level_10", """
        1  P G 2 40 20 1.0   -8.5  1.0
        2  P G 1 30 12 1.0   -8.0 -3.5
        3  P A 1 30  6 0.8   -6.0  4.5
        4  N G 1 20  6 1.0   -5.0  1.5
        5  N G 2 30  8 1.0   -5.0 -2.0
        6  O G 2 40 16 0.9   -2.5  4.5
        7  N G 1 20  6 1.0   -2.0  0.5
        8  O A 1 30 10 0.8   -2.0 -4.5
        9  N G 3 40 10 1.0    1.0  2.0
        10 N G 1 20  6 1.0    1.0 -2.0
        11 N A 2 30  8 1.0    1.5  4.8
        12 E G 1 40 16 0.9    4.5  3.0
        13 E G 2 40 16 0.9    4.5 -1.0
        14 E G 1 30 12 0.9    4.5 -4.8
        15 E A 1 40 12 0.8    8.5  3.0
        16 E G 2 40 16 0.9    8.5 -2.0
        """, "1-4 1-5 1-2 2-5 4-5 4-6 4-7 5-7 5>8 2>8 6-7 6>11 7-9 7-10 9-12 9-13 10-13 14>10 9>11 12-13 13-14 "
             "12>15 13-16 14-16 16>15 1>3 4>3 6>3",
        Commander(2.5, 0.03, Waves(60, 20, [18, 22, 26, 30, 34])), Commander(3.5, 0.10), 235),

    # --- The endless level: a long siege where the enemy's backup waves keep coming. ---
    Level("endless-01", """
        1  P G 2 40 20 1.0   -8.5  0.0
        2  P A 1 30  8 0.8   -8.0  4.2
        3  N G 1 20  6 1.0   -5.0  2.5
        4  N G 1 20  6 1.0   -5.0 -3.0
        5  N G 2 30  8 1.0   -1.5  0.0
        6  N A 1 30  8 1.0   -1.0  4.3
        7  N G 1 20  6 1.0   -1.0 -4.2
        8  N G 3 40 10 1.0    2.5  2.0
        9  N G 1 30  8 1.0    2.5 -2.5
        10 E G 3 100 30 1.0   6.0  3.5
        11 E G 3 100 30 1.0   6.5 -1.0
        12 E A 2 60 15 0.8    8.5 -4.0
        """, "1-3 1-4 3-4 3-5 4-5 3>6 5>6 4-7 5-7 5-8 5-9 7>9 8-9 8-10 8-11 9-11 10-11 9>12 11>12 1>2 3>2",
        Commander(3.5, 0.06, Waves(30, 12, [12, 16, 20, 24, 28, 32, 36, 40])), None, 135, endless=True),
]

# ---------------------------------------------------------------------------------------------------------------
# Layout
# ---------------------------------------------------------------------------------------------------------------

SIDES = {"P": "captured", "E": "enemy", "O": "outlander", "N": "neutral"}
TYPES = {"G": "ground", "A": "aerial"}

# Disc sizes by capacity, as the bases draw themselves.
DISC_DIAMETERS = [(30, 1.9), (60, 2.3), (100, 2.7), (1000000, 3.1)]

# Non-player labels get a colour of their own so the numbers read against the discs.
LABEL_COLOURS = {"neutral": [0.15, 0.15, 0.15, 1], "enemy": [1, 0.92, 0.9, 1], "outlander": [0.2, 0.1, 0.0, 1]}

ROAD_START_GAP = 0.25   # the first waypoint sits just outside the start base's disc
ROAD_BEND = 0.1         # sideways bulge of a road's curve, as a share of its length
ROAD_MAX_BEND = 0.8

CAMERA_PITCH = 62       # degrees below the horizon
CAMERA_FOV = 45         # vertical, degrees
FIT_ASPECT = 16 / 9     # the narrowest screen the whole map must fit; wider ones show more at the sides
WIDEST_ASPECT = 19.5 / 9
MAP_TOP = 0.78          # the map stays below this height of the screen (clip units, -1 to 1): the clock is above
MAP_BOTTOM = -0.94
MAP_SIDE = 0.94
CLOCK_HEIGHT = 0.9      # where the clock sits on the screen, in the same units


@dataclass
class Base:
    node: int
    side: str
    kind: str
    fortification: int
    capacity: int
    start: int
    production: float
    x: float
    z: float

    @property
    def radius(self):
        return next(d for cap, d in DISC_DIAMETERS if self.capacity <= cap) / 2


def parse_bases(level):
    bases = []
    for line in level.bases.strip().splitlines():
        node, side, kind, fort, cap, start, speed, x, z = line.split()
        bases.append(Base(int(node), SIDES[side], TYPES[kind], int(fort), int(cap), int(start), float(speed),
                          float(x), float(z)))
    return bases


def parse_roads(level, bases):
    """Directed roads (start, end) in table order; a two-way road gives both directions."""
    by_node = {b.node: b for b in bases}
    roads = []
    for token in level.roads.split():
        two_way = "-" in token
        a, b = (int(n) for n in token.split("-" if two_way else ">"))
        for node in (a, b):
            if node not in by_node:
                raise ValueError(f"{level.name}: road {token} names no base {node}")
        if not two_way and by_node[a].kind == "aerial":
            raise ValueError(f"{level.name}: road {token} leaves an aerial base, which never walks a road")
        for start, end in [(a, b), (b, a)] if two_way else [(a, b)]:
            if by_node[start].kind == "ground":
                if (start, end) in roads:
                    raise ValueError(f"{level.name}: road {start}>{end} is listed twice")
                roads.append((start, end))
    return roads


def check_level(level, bases, roads):
    name = level.name
    nodes = [b.node for b in bases]
    if len(set(nodes)) != len(nodes):
        raise ValueError(f"{name}: two bases share a node id")
    for i, a in enumerate(bases):
        for b in bases[i + 1:]:
            gap = math.hypot(a.x - b.x, a.z - b.z) - a.radius - b.radius
            if gap < 0.6:
                raise ValueError(f"{name}: bases {a.node} and {b.node} are too close ({gap:.2f} apart)")
    sides = {b.side for b in bases}
    for side in ("captured", "enemy"):
        if side not in sides:
            raise ValueError(f"{name}: no {side} base")
    if ("outlander" in sides) != (level.outlander is not None):
        raise ValueError(f"{name}: outlander bases and the outlander commander must come together")
    if level.endless and not (level.enemy.waves and level.enemy.waves.powers):
        raise ValueError(f"{name}: the endless level counts waves, so its enemy needs some")
    for b in bases:
        if b.kind == "ground" and not any(s == b.node for s, _ in roads):
            raise ValueError(f"{name}: ground base {b.node} has no road out")
        # Aerial bases fly anywhere, but a player without one must still be able to march on every base.
        if not any(e == b.node for _, e in roads):
            raise ValueError(f"{name}: no road leads to base {b.node}")
        if not 1 <= b.fortification <= 3 or not 1 <= b.capacity <= 1000000:
            raise ValueError(f"{name}: base {b.node} has a fortification or capacity out of range")


def check_roads_clear(level, bases, roads):
    """A road must not run across a third base: the map would read as if the road stopped there."""
    by_node = {b.node: b for b in bases}
    for s, e in roads:
        start, end = by_node[s], by_node[e]
        points = [(start.x, start.z)] + road_points(start, end)
        samples = [(a[0] + (b[0] - a[0]) * i / 10, a[1] + (b[1] - a[1]) * i / 10)
                   for a, b in zip(points, points[1:]) for i in range(11)]
        for other in bases:
            if other.node in (s, e):
                continue
            nearest = min(math.hypot(x - other.x, z - other.z) for x, z in samples)
            if nearest < other.radius + 0.15:
                raise ValueError(f"{level.name}: road {s}>{e} runs across base {other.node}")


def bezier(p0, c, p1, t):
    u = 1 - t
    return (u * u * p0[0] + 2 * u * t * c[0] + t * t * p1[0], u * u * p0[1] + 2 * u * t * c[1] + t * t * p1[1])


def road_curve(a, b):
    """The control point of the curve between two bases, the same whichever way the road is walked."""
    lo, hi = (a, b) if a.node < b.node else (b, a)
    dx, dz = hi.x - lo.x, hi.z - lo.z
    length = math.hypot(dx, dz)
    bend = min(ROAD_BEND * length, ROAD_MAX_BEND) * (1 if (lo.node + hi.node) % 2 else -1)
    return ((lo.x + hi.x) / 2 - dz / length * bend, (lo.z + hi.z) / 2 + dx / length * bend)


def road_points(start, end):
    """Waypoints from start to end on the road's curve: the first just outside the start base, the last on the
    destination, where a column's arrival is resolved. Longer roads get more points."""
    control = road_curve(start, end)
    p0, p1 = (start.x, start.z), (end.x, end.z)
    length = math.hypot(p1[0] - p0[0], p1[1] - p0[1])
    count = 2 if length < 4 else 3 if length < 7 else 4
    t0 = min((start.radius + ROAD_START_GAP) / length, 0.45)
    ts = [t0 + (1 - t0) * i / (count - 1) for i in range(count)]
    return [bezier(p0, control, p1, t) for t in ts]


# ---------------------------------------------------------------------------------------------------------------
# Camera
# ---------------------------------------------------------------------------------------------------------------

def camera_axes():
    pitch = math.radians(CAMERA_PITCH)
    forward = (0.0, -math.sin(pitch), math.cos(pitch))
    up = (0.0, math.cos(pitch), math.sin(pitch))
    return forward, up


def project(camera, point, aspect):
    """Clip-space x and y (-1 to 1 on screen) of a world point, or None behind the camera."""
    forward, up = camera_axes()
    d = [point[i] - camera[i] for i in range(3)]
    depth = sum(d[i] * forward[i] for i in range(3))
    if depth <= 0:
        return None
    half = math.tan(math.radians(CAMERA_FOV) / 2)
    return d[0] / (depth * half * aspect), sum(d[i] * up[i] for i in range(3)) / (depth * half)


def ground_point(camera, sx, sy, aspect, height=0.0):
    """Where the ray through a clip-space screen point meets the plane y = height."""
    forward, up = camera_axes()
    half = math.tan(math.radians(CAMERA_FOV) / 2)
    ray = [forward[i] + up[i] * sy * half for i in range(3)]
    ray[0] += sx * half * aspect
    t = (height - camera[1]) / ray[1]
    return [camera[i] + ray[i] * t for i in range(3)]


def map_outline(bases):
    points = []
    for b in bases:
        for a in range(0, 360, 30):
            points.append((b.x + b.radius * math.cos(math.radians(a)), 0.0, b.z + b.radius * math.sin(math.radians(a))))
    return points


def fits(camera, points):
    for p in points:
        s = project(camera, p, FIT_ASPECT)
        if s is None or abs(s[0]) > MAP_SIDE or not MAP_BOTTOM <= s[1] <= MAP_TOP:
            return False
    return True


def place_camera(bases):
    """The nearest camera, looking down at the fixed pitch, from which the whole map fits the screen."""
    points = map_outline(bases)
    cx = (min(p[0] for p in points) + max(p[0] for p in points)) / 2
    zs = [p[2] for p in points]
    forward, _ = camera_axes()

    def camera_at(distance, cz):
        return [cx - forward[0] * distance, -forward[1] * distance, cz - forward[2] * distance]

    def best_fit(distance):
        steps = 200
        lo, hi = min(zs) - 3, max(zs) + 3
        for i in range(steps + 1):
            cz = lo + (hi - lo) * i / steps
            if fits(camera_at(distance, cz), points):
                return cz
        return None

    near, far = 2.0, 80.0
    while far - near > 0.01:
        mid = (near + far) / 2
        if best_fit(mid) is None:
            near = mid
        else:
            far = mid
    cz = best_fit(far)
    # Centre the map between the lowest and the highest spot it may take on the screen.
    fitting = [i for i in range(-60, 61) if fits(camera_at(far, cz + i * 0.01), points)]
    cz += (fitting[0] + fitting[-1]) / 2 * 0.01
    return [round(v, 2) for v in camera_at(far, cz)]


def view_footprint(camera):
    """The ground seen on the widest screen, as (x min, x max, z min, z max)."""
    corners = [ground_point(camera, sx, sy, WIDEST_ASPECT) for sx in (-1, 1) for sy in (-1, 1)]
    return (min(c[0] for c in corners), max(c[0] for c in corners), min(c[2] for c in corners),
            max(c[2] for c in corners))


# ---------------------------------------------------------------------------------------------------------------
# Scene text
# ---------------------------------------------------------------------------------------------------------------

def num(v):
    v = round(v, 2)
    return int(v) if v == int(v) else v


def dump(value):
    return json.dumps(value, separators=(", ", ": "))


def vec(*values):
    return dump([num(v) for v in values])


def camera_entities(bases, level):
    camera = place_camera(bases)
    x0, x1, z0, z1 = view_footprint(camera)
    margin = 2
    width, depth = x1 - x0 + 2 * margin, z1 - z0 + 2 * margin
    centre = ((x0 + x1) / 2, (z0 + z1) / 2)
    clock = ground_point(camera, 0, CLOCK_HEIGHT, FIT_ASPECT, 0.1)
    entities = [
        f'    {{"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": {vec(*camera)}, '
        f'"rotation": {vec(CAMERA_PITCH, 0, 0)},\n'
        f'     "components": [{{"type": "Camera", "fields": {{"fieldOfView": {CAMERA_FOV}}}}}]}}',
        # The background takes every tap that misses a base, so it covers all the ground in view.
        f'    {{"id": "background", "name": "Background", "tag": "Deactivator", "position": {vec(centre[0], -0.05, centre[1])},\n'
        f'     "components": [{{"type": "PlaneCollider", "fields": {{"size": {vec(width, depth)}}}}}],\n'
        f'     "children": [{{"name": "Ground", "rotation": [90, 0, 0], "scale": {vec(width, depth, 1)},\n'
        f'                   "components": [{{"type": "MeshRenderer", "fields": {{"mesh": "quad", "material": "campaign_ground"}}}}]}}]}}',
        f'    {{"id": "clock", "name": "GameClock", "position": {vec(*clock)}, "rotation": {vec(CAMERA_PITCH, 0, 0)},\n'
        f'     "components": [{{"type": "TextMesh", "fields": {{"text": "00 : 00", "characterSize": 0.3, '
        f'"color": [1, 1, 1, 1]}}}}]}}',
    ]
    if level.endless:
        counter = ground_point(camera, 0.62, CLOCK_HEIGHT, FIT_ASPECT, 0.1)
        entities.append(
            f'    {{"id": "waveText", "name": "WaveCounter", "position": {vec(*counter)}, '
            f'"rotation": {vec(CAMERA_PITCH, 0, 0)},\n'
            f'     "components": [{{"type": "TextMesh", "fields": {{"text": "", "characterSize": 0.24, '
            f'"color": [1, 0.85, 0.3, 1]}}}}]}}')
    return entities


def field_lines(groups):
    """A component's fields, one group to a line."""
    body = ",\n         ".join(dump(g)[1:-1] for g in groups if g)
    return "{\n         " + body + "}"


def commander_entities(level):
    enemy = [{"troops": "campaign/troops", "waveCircle": "campaign/waveCircle", "sirenPlane": "campaign/sirenPlane"},
             {"checkPeriod": level.enemy.check_period, "chanceForWildSelection": level.enemy.wild_chance,
              "useNewWave": level.enemy.waves is not None}]
    if level.enemy.waves:
        w = level.enemy.waves
        enemy += [{"newWaveStartSleep": w.start_sleep, "waveSendCooldownDelay": w.cooldown,
                   "numberOfWaves": len(w.powers)},
                  {"wavesPower": w.powers, "wavesSendFlag": [False] * len(w.powers)}]
    # Levels without outlanders still carry the commander, switched off by its flag.
    outlander = level.outlander or Commander(4.0, 0.2)
    outlander_fields = [{"outlanderIsInTheScene": level.outlander is not None, "troops": "campaign/troops"},
                        {"checkPeriod": outlander.check_period, "chanceForWildSelection": outlander.wild_chance}]
    entities = [
        f'    {{"id": "enemy", "name": "EnemyAI",\n'
        f'     "components": [{{"type": "enemyMastermind", "fields": {field_lines(enemy)}}}]}}',
        f'    {{"id": "outlander", "name": "OutlanderAI",\n'
        f'     "components": [{{"type": "outlanderMastermind", "fields": {field_lines(outlander_fields)}}}]}}',
    ]
    if level.endless:
        entities.append(
            '    {"id": "endless", "name": "EndlessManager",\n'
            '     "components": [{"type": "endlessManager", "fields": {"enemyAI": "enemy", "wave3dText": "waveText"}}]}')
    return entities


def fixed_entities(level):
    return [
        '    {"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]}',
        '    {"id": "ring", "name": "SelectionCircle", "position": [-12, 0.19, 10], "scale": [2.5, 0.001, 1.1],\n'
        '     "components": [{"type": "MeshRenderer", "fields": {"mesh": "disc", "material": "selection_ring"}}]}',
        '    {"id": "touch", "name": "GlobalTouchManager", "tag": "GlobalTouchManager",\n'
        '     "components": [{"type": "globalTouchManager", "fields": {"selectionCircle": "ring"}}]}',
        '    {"id": "monitor", "name": "GameManager",\n'
        '     "components": [{"type": "gameManager", "fields": {"checkPeriod": 1, "GUIClockText": "clock"}}]}',
        f'    {{"id": "goldTime", "name": "LevelGoldTime",\n'
        f'     "components": [{{"type": "levelGoldTime", "fields": {{"goldTimeSeconds": {level.gold_seconds}}}}}]}}',
        '    {"id": "clouds", "name": "FXCreator", "components": [{"type": "FXCreator", "fields": {"cloudFX": ["campaign/cloud"]}}]}',
    ]


def base_entity(b, roads):
    reach = [e for s, e in roads if s == b.node]
    fields = {
        "baseAlliance": b.side,
        "baseAppliance": b.kind,
        "nodeID": b.node,
        "nodesInReach": reach,
        "pathsToNodesInReach": [f"p{b.node}_{e}" for e in reach],
        "baseCapacity": b.capacity,
        "baseStartingPopulation": b.start,
        "baseProductionSpeed": b.production,
        "baseFortification": b.fortification,
    }
    # Side and type, then the graph, then growth: one line each.
    items = list(fields.items())
    groups = [dict(items[:2]), dict(items[2:5]), dict(items[5:])]
    lines = [f'    {{"id": "b{b.node}", "template": "campaign/base", "position": {vec(b.x, 0, b.z)},',
             f'     "components": [{{"type": "baseManager", "fields": {field_lines(groups)}}}]']
    if b.side in LABEL_COLOURS:
        override = {"label": {"components": [{"type": "TextMesh", "fields": {"color": LABEL_COLOURS[b.side]}}]}}
        lines[-1] += ","
        lines.append(f'     "overrides": {dump(override)}')
    return "\n".join(lines) + "}"


def path_entity(start, end):
    pid = f"p{start.node}_{end.node}"
    points = road_points(start, end)
    fields = {"fromNodeID": start.node, "toNodeID": end.node,
              "waypoints": [f"{pid}_w{i}" for i in range(len(points))], "reverseMode": start.node > end.node}
    children = ",\n".join(f'       {{"id": "{pid}_w{i}", "name": "Waypoint{i}", "position": {vec(x, 0, z)}}}'
                          for i, (x, z) in enumerate(points))
    return (f'    {{"id": "{pid}", "name": "Path_{start.node}_{end.node}",\n'
            f'     "components": [{{"type": "pathManager", "fields": {dump(fields)}}}],\n'
            f'     "children": [\n{children}]}}')


def navigation_entities(level):
    """What every level shares with the menus: the fade plane that covers scene changes, the pause menu on the
    camera (the back key pauses and opens it; its buttons resume, replay, go to the levels or home) and the music
    player that lives through every scene."""
    return [
        '    {"id": "fade", "template": "menus/fadePlane"}',
        '    {"id": "pause", "template": "menus/pauseMenu", "parent": "cam"}',
        '    {"id": "music", "template": "menus/musicSpawner"}',
    ]


# ---------------------------------------------------------------------------------------------------------------
# Results panel
# ---------------------------------------------------------------------------------------------------------------

# The gold time, the best time and the new-record note stand in the panel's right column under "Experience
# gained", in the panel's own units (its rows are 0.85 apart). The gold badge moves to the left of them, so it
# lands beside the gold time instead of across the rows.
RESULTS_TEXT = [0.22, 0.13, 0.07, 1]
RESULTS_HIGHLIGHT = [0.75, 0.17, 0.04, 1]
RESULTS_LABEL_X = 3.0
RESULTS_VALUE_X = 7.8
RESULTS_ROWS = {"gold": 0.35, "best": -0.5, "note": -1.35}
BADGE_SIDEWAYS = -0.268  # in the badge mount's units (11 of the panel's, from x = 4.6): its left edge at x = 0.8


def results_text(eid, name, x, z, words, alignment, colour=RESULTS_TEXT, extra=()):
    fields = {"text": words, "characterSize": 0.15, "alignment": alignment, "color": colour}
    return (f'    {{"id": "{eid}", "name": "{name}", "parent": "results/holder", "position": {vec(x, 0.01, z)}, '
            f'"rotation": [90, 0, 0],\n'
            f'     "components": [{dump({"type": "TextMesh", "fields": fields})}' +
            "".join(f",\n                    {dump(c)}" for c in extra) + "]}")


def results_entities(level):
    """The results panel that slides in once the match is decided. Its next and back buttons lead to the level
    menu of the level's own campaign; the endless level belongs with the first campaign's menu."""
    menu = "CampaignTwo_Menu" if level.name.startswith("CampaignTwo") else "CampaignOne_Menu"
    override = {"panel": {"components": [{"type": "winPlane", "fields": {"campaignMenuToLoad": menu}}]},
                "badge": {"position": [BADGE_SIDEWAYS, 1000, 0]}}
    best_time = {"type": "bestTimeText",
                 "fields": {"panel": "results/panel", "goldTimeText": "goldTimeValue", "newRecordText": "newRecord"}}
    rows = RESULTS_ROWS
    return [
        f'    {{"id": "results", "template": "progress/winPlane",\n     "overrides": {dump(override)}}}',
        results_text("goldTimeLabel", "GoldTimeLabel", RESULTS_LABEL_X, rows["gold"], "Gold time", "left"),
        results_text("goldTimeValue", "GoldTimeText", RESULTS_VALUE_X, rows["gold"], "--", "right"),
        results_text("bestTimeLabel", "BestTimeLabel", RESULTS_LABEL_X, rows["best"], "Best time", "left"),
        results_text("bestTimeValue", "BestTimeText", RESULTS_VALUE_X, rows["best"], "--", "right", extra=[best_time]),
        results_text("newRecord", "NewRecordText", RESULTS_VALUE_X, rows["note"], "", "right", RESULTS_HIGHLIGHT),
    ]


def scene_text(level):
    bases = parse_bases(level)
    roads = parse_roads(level, bases)
    check_level(level, bases, roads)
    check_roads_clear(level, bases, roads)
    by_node = {b.node: b for b in bases}
    entities = (camera_entities(bases, level) + fixed_entities(level) + commander_entities(level) +
                [base_entity(b, roads) for b in bases] +
                [path_entity(by_node[s], by_node[e]) for s, e in roads] + navigation_entities(level) +
                results_entities(level))
    text = '{"entities": [\n' + ",\n".join(entities) + "\n]}\n"
    json.loads(text)  # never write a file the game cannot read
    return text


def update_build_list(scenes_dir, names):
    path = os.path.join(scenes_dir, "build.json")
    with open(path, encoding="utf-8") as f:
        build = json.load(f)
    listed = build.get("scenes", [])
    build["scenes"] = listed + [n for n in names if n not in listed]
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(build, indent=2) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    scenes_dir = os.path.normpath(os.path.join(here, "..", "..", "assets", "scenes"))
    for level in LEVELS:
        out = os.path.join(scenes_dir, level.name + ".json")
        with open(out, "w", encoding="utf-8") as f:
            f.write(scene_text(level))
        print("wrote", os.path.relpath(out))
    update_build_list(scenes_dir, [level.name for level in LEVELS])


if __name__ == "__main__":
    main()
