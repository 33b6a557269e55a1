#!/usr/bin/env python3
"""Writes the built-in campaign levels and AI battles from the table below.

    python3 tools/campaign/make_levels.py [--check]

Each level names its layout (a template of Resources/Templates), the computer's difficulty, the
player's team and the starting land of every team. Every tile of the layout gets a record: owned
tiles the population given, unowned land a share of its maximum that rises through the campaign
(varied a little per tile, the same on every run). Camera zoom and offset come from the layout.
Every level's size, rivals and difficulty are printed; the campaign's never fall from one level
to the next (the script stops with an error if they do). With --check nothing is written.

The first two levels (the tutorial and Pacific Coast) are written by hand and left alone.
"""
import json
import os
import random
import sys
from collections import deque

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
TEMPLATES = os.path.join(ROOT, 'Resources', 'Templates')
CAMPAIGN = os.path.join(ROOT, 'Resources', 'Maps', 'Campaign')
BATTLES = os.path.join(ROOT, 'Resources', 'Maps', 'AIBattles')

TEAMS = {'Neutral': 0, 'Red': 1, 'Green': 2, 'Blue': 3, 'Yellow': 4, 'Purple': 5, 'Orange': 6,
         'Gray': 7, 'Brown': 8}

# file, name, template, difficulty, player team, starts {team: [(tile, population[, tiles]), ...]}
# (a start of several tiles takes the nearest ones around the named tile, each with the
# population given), neutral share of the maximum, description; optionally `area` and `centre`:
# only the `area` tiles nearest to `centre` take part, the rest of the layout is switched off;
# `rivals`: teams the generator starts on the playing tiles farthest from every other start.
L = dict  # one level or battle

# A level's map size (its enabled tiles), its difficulty and its number of rival teams never fall
# from one level to the next; the last levels play the largest layouts whole.
CAMPAIGN_LEVELS = [
    L(file='L02 Four Corners', name='Four Corners', template='US West', difficulty=2,
      starts={'Red': [('Utah', 20)], 'Green': [('Montana', 8)]}, neutral=0.3,
      description='Cross the desert and take the plains.'),
    L(file='L03 Big Sky', name='Big Sky', template='US West', difficulty=2,
      starts={'Red': [('Montana', 20)], 'Green': [('California', 12)]}, neutral=0.3,
      description='The mountains are yours to claim before the coast wakes up.'),
    L(file='L04 Heartland', name='Heartland', template='US Midwest', difficulty=2,
      starts={'Red': [('Iowa', 26)], 'Green': [('Ohio', 12)]}, neutral=0.32,
      description='Farms and lakes, and a rival to the east.'),
    L(file='L05 New England', name='New England', template='US Northeast', difficulty=3,
      starts={'Red': [('Pennsylvania', 22, 2)], 'Green': [('Maine', 12)], 'Blue': [('Rhode Island', 10)]},
      neutral=0.34, description='Two rivals hold the coast. Hold the middle.'),
    L(file='L06 Deep South', name='Deep South', template='US Southeast', difficulty=3,
      starts={'Red': [('Georgia', 20, 2)], 'Green': [('Arkansas', 14)], 'Blue': [('Virginia', 14)]},
      neutral=0.36, description='Hot summers and two rivals to the north and west.'),
    L(file='L07 Southern Cross', name='Southern Cross', template='South America', difficulty=3,
      starts={'Red': [('Peru', 20, 2)], 'Green': [('Venezuela', 14)], 'Blue': [('Argentina', 14)]},
      neutral=0.38, description='From the mountains down to the pampas.'),
    L(file='L08 Gold Rush', name='Gold Rush', template='California Counties', difficulty=3,
      area=24, centre='Sacramento', starts={'Red': [('El Dorado', 20, 2)]},
      rivals=['Green', 'Blue'], neutral=0.38,
      description='You start in the middle. Everyone wants the gold.'),
    L(file='L09 Piney Woods', name='Piney Woods', template='Texas Counties', difficulty=4,
      area=36, centre='Angelina', starts={'Red': [('Angelina', 20, 3)]},
      rivals=['Green', 'Blue'], neutral=0.4,
      description='East Texas timber country, and two neighbours who want it.'),
    L(file='L10 Old World', name='Old World', template='Europe', difficulty=4,
      starts={'Red': [('France', 20, 4)], 'Green': [('Poland', 12)], 'Blue': [('Sweden', 12)]},
      neutral=0.42, description='Old borders, new owners.'),
    L(file='L11 Rhine and Danube', name='Rhine and Danube', template='Europe', difficulty=4,
      starts={'Red': [('Germany', 20, 5)], 'Green': [('Spain', 12)], 'Blue': [('United Kingdom', 12)],
              'Yellow': [('Romania', 12)]},
      neutral=0.44, description='In the heart of Europe, with enemies on every side.'),
    L(file='L12 Continental', name='Continental', template='Europe', difficulty=4, player='Blue',
      starts={'Blue': [('Poland', 20, 5)], 'Red': [('France', 12)], 'Green': [('Russia', 12)],
              'Yellow': [('Italy', 12)]},
      neutral=0.44, description='Three rivals close in on the plains of the east.'),
    L(file='L13 Silk Road', name='Silk Road', template='Asia', difficulty=4, player='Blue',
      starts={'Blue': [('Kazakhstan', 20, 6)], 'Red': [('Mongolia', 12)], 'Green': [('India', 12)],
              'Yellow': [('Saudi Arabia', 12)]},
      neutral=0.46, description='Hold the steppe between three great powers.'),
    L(file='L14 Monsoon', name='Monsoon', template='Asia', difficulty=4,
      starts={'Red': [('Myanmar', 20, 6)], 'Green': [('China', 12)], 'Blue': [('Iran', 12)],
              'Yellow': [('Indonesia', 12)]},
      neutral=0.46, description='The rains come and so do the armies.'),
    L(file='L15 Savanna', name='Savanna', template='Africa', difficulty=4,
      starts={'Red': [('Kenya', 20, 6)], 'Green': [('Nigeria', 12)], 'Blue': [('Angola', 12)],
              'Yellow': [('Egypt', 12)]},
      neutral=0.46, description='Three rivals spread across the continent.'),
    L(file='L16 Sahara', name='Sahara', template='Africa', difficulty=5,
      starts={'Red': [('Chad', 20, 6)], 'Green': [('Morocco', 12)], 'Blue': [('South Africa', 12)],
              'Yellow': [('Ethiopia', 12)]},
      neutral=0.48, description='Sand in every direction, and three rivals beyond it.'),
    L(file='L17 Sea to Sea', name='Sea to Sea', template='USA', difficulty=5,
      starts={'Red': [('Kansas', 20, 6)], 'Green': [('California', 12)], 'Blue': [('New York', 12)],
              'Yellow': [('Florida', 12)]},
      neutral=0.48, description='Both coasts are taken. The middle of the country is yours.'),
    L(file='L18 Union', name='Union', template='USA', difficulty=5, player='Blue',
      starts={'Blue': [('Ohio', 20, 6)], 'Red': [('Texas', 12)], 'Green': [('California', 12)],
              'Yellow': [('Florida', 12)]},
      neutral=0.48, description='Three rivals from the south and west march on the Midwest.'),
    L(file='L19 Cape to Cairo', name='Cape to Cairo', template='Africa', difficulty=5,
      starts={'Red': [('DR Congo', 20, 7)], 'Green': [('Egypt', 12)], 'Blue': [('South Africa', 12)],
              'Yellow': [('Algeria', 12)], 'Purple': [('Somalia', 12)]},
      neutral=0.5, description='The whole continent, from the cape to the delta.'),
    L(file='L20 Fifty States', name='Fifty States', template='USA', difficulty=5,
      starts={'Red': [('Missouri', 20, 7)], 'Green': [('California', 12)], 'Blue': [('New York', 12)],
              'Yellow': [('Florida', 12)], 'Purple': [('Washington', 12)]},
      neutral=0.5, description='Four rivals, one map, one winner.'),
    L(file='L21 Golden State', name='Golden State', template='California Counties', difficulty=5,
      starts={'Red': [('Fresno', 20, 10)], 'Green': [('Los Angeles', 12)], 'Blue': [('Humboldt', 12)],
              'Yellow': [('San Diego', 12)], 'Purple': [('Sacramento', 12)]},
      neutral=0.5, description='County by county, from the valley to both ends of the state.'),
    L(file='L22 Sierra Nevada', name='Sierra Nevada', template='California Counties', difficulty=5,
      starts={'Red': [('Kern', 20, 12)], 'Green': [('San Diego', 12)], 'Blue': [('Sacramento', 12)],
              'Yellow': [('Siskiyou', 12)], 'Purple': [('Santa Clara', 12)]},
      neutral=0.5, description='Caught between the north and the south.'),
    L(file='L23 Lone Star', name='Lone Star', template='Texas Counties', difficulty=6,
      area=80, centre='Travis', starts={'Red': [('Travis', 20, 10)]},
      rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.5,
      description='Central Texas, county by county, against four flags.'),
    L(file='L24 Crossroads', name='Crossroads', template='World', difficulty=6,
      area=100, centre='Turkey', starts={'Red': [('Turkey', 20, 12)]},
      rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.55,
      description='Where three continents meet, four rivals want the crossroads.'),
    L(file='L25 Hill Country', name='Hill Country', template='Texas Counties', difficulty=6,
      area=130, centre='Bexar', starts={'Red': [('Bexar', 20, 12)]},
      rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.55,
      description='Four rivals close in on the hills from every side.'),
    L(file='L26 Spice Route', name='Spice Route', template='World', difficulty=6,
      area=150, centre='India', starts={'Red': [('India', 20, 14)]},
      ring=dict(distance=4, population=12, tiles=2), rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.6,
      description='From the Indian Ocean to the Mediterranean, four fleets race you for the trade.'),
    L(file='L27 Panhandle', name='Panhandle', template='Texas Counties', difficulty=6,
      area=170, centre='Potter', starts={'Red': [('Potter', 20, 14)]},
      ring=dict(distance=6, population=12, tiles=2), rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.6,
      description='Wide plains to the north, and rivals coming up from the south.'),
    L(file='L28 Known World', name='Known World', template='World', difficulty=7,
      starts={'Red': [('Germany', 20, 16)]}, ring=dict(distance=3, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='Every country of the world, and five rivals: the last war of the old world.'),
    L(file='L29 Seven Seas', name='Seven Seas', template='World', difficulty=7,
      starts={'Red': [('Brazil', 20, 16)]}, ring=dict(distance=7, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='The whole world from the Americas out. Five rivals cross the oceans to meet you.'),
    L(file='L30 Six Flags', name='Six Flags', template='Texas Counties', difficulty=7,
      starts={'Red': [('Tom Green', 20, 16)]}, ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='All of Texas, every county of it, and five flags besides yours.'),
    L(file='L31 Rio Grande', name='Rio Grande', template='Texas Counties', difficulty=7,
      starts={'Red': [('Webb', 20, 16)]}, ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='Up from the river, across the whole state, through five rivals.'),
    L(file='L32 Great Plains', name='Great Plains', template='US Counties', difficulty=7,
      area=500, centre='Sedgwick County, Kansas', starts={'Red': [('Sedgwick County, Kansas', 20, 16)]},
      ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='Five hundred counties of wheat and wind, and five rivals on the horizon.'),
    L(file='L33 Appalachia', name='Appalachia', template='US Counties', difficulty=8,
      area=800, centre='Kanawha County, West Virginia',
      starts={'Red': [('Kanawha County, West Virginia', 20, 16)]}, ring=dict(distance=4, population=6, tiles=1),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='Hollow by hollow through the mountains of the east.'),
    L(file='L34 Big River', name='Big River', template='US Counties', difficulty=8,
      area=1200, centre='Hinds County, Mississippi',
      starts={'Red': [('Hinds County, Mississippi', 20, 16)]}, ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.85,
      description='Both banks of the great river, from the delta upstream.'),
    L(file='L35 Rust Belt', name='Rust Belt', template='US Counties', difficulty=8,
      area=1600, centre='Cuyahoga County, Ohio', starts={'Red': [('Cuyahoga County, Ohio', 20, 18)]},
      ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange', 'Brown'], neutral=0.85,
      description='Mills, lakes and six rivals around the old industrial heart.'),
    L(file='L36 Dust Bowl', name='Dust Bowl', template='US Counties', difficulty=8,
      area=2000, centre='Texas County, Oklahoma', starts={'Red': [('Texas County, Oklahoma', 20, 18)]},
      ring=dict(distance=4, population=12, tiles=1),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange', 'Brown'], neutral=0.85,
      description='Dry land as far as you can see, and six rivals in the dust.'),
    L(file='L37 Manifest Destiny', name='Manifest Destiny', template='US Counties', difficulty=9,
      area=2500, centre='Jackson County, Missouri', starts={'Red': [('Jackson County, Missouri', 20, 18)]},
      ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange', 'Brown'], neutral=0.85,
      description='From the gateway to the west, out toward both oceans.'),
    L(file='L38 Coast to Coast', name='Coast to Coast', template='US Counties', difficulty=9,
      area=2900, centre='Polk County, Iowa', starts={'Red': [('Polk County, Iowa', 20, 18)]},
      ring=dict(distance=4, population=12, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange', 'Brown'], neutral=0.85,
      description='Nearly every county from sea to sea, and six rivals in the middle of it.'),
    L(file='L39 Every County', name='Every County', template='US Counties', difficulty=9,
      starts={'Red': [('Adams County, Nebraska', 20, 18)]}, ring=dict(distance=4, population=6, tiles=2),
      rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange', 'Brown'], neutral=0.85,
      description='All three thousand counties of the country, and six rivals. The last campaign.'),
]

# Watched battles: the player only looks on. No battle is decided before it starts: over a
# thousand seeds no team wins more than 60 % of them (marchlands-sim --battle --all --seeds
# 1000), and a team the description names as the favourite is the one that wins most often.
# Starting numbers are set for that, not equal. `ring` places the teams of `teams` around tile
# `centre`, the given number of steps from it and as far apart as the ring allows; `spread`
# places them all over the layout, `places` times each; `clusters` sets small rings of them at
# `count` places all over the layout (see build). `maxScale` scales every tile's room.
AI_BATTLES = [
    L(file='B00 Four Way Frontier', name='Four Way Frontier', template='US West', difficulty=5,
      starts={'Red': [('Alaska', 20)], 'Green': [('California', 14)], 'Blue': [('Oregon', 20)],
              'Yellow': [('Colorado', 20)]},
      neutral=0.4, description='Four teams race for the west.'),
    L(file='B01 Continental Clash', name='Continental Clash', template='Europe', difficulty=6,
      starts={'Red': [('Spain', 20)], 'Green': [('Russia', 20)], 'Blue': [('United Kingdom', 20)],
              'Yellow': [('Turkey', 14)], 'Purple': [('Italy', 20)]},
      neutral=0.4, description='Five powers fight over Europe.'),
    L(file='B02 Savanna Showdown', name='Savanna Showdown', template='Africa', difficulty=7,
      starts={'Red': [('Morocco', 8)], 'Green': [('Chad', 20)], 'Blue': [('Ethiopia', 20)]},
      neutral=0.4, description='Three teams, one continent. Red in the north is the favourite.'),
    L(file='B03 Lone Star Brawl', name='Lone Star Brawl', template='Texas Counties', difficulty=8,
      starts={}, centre='Coke', ring=dict(distance=2, population=20, tiles=6, populations={'Orange': 6}),
      teams=['Red', 'Green', 'Blue', 'Yellow', 'Purple', 'Orange'],
      neutral=0.95, description='Six teams tear Texas apart.'),
    L(file='B04 World Series', name='World Series', template='World', difficulty=13,
      starts={'Red': [('United States', 20)], 'Green': [('China', 20)], 'Blue': [('Brazil', 20)],
              'Yellow': [('Russia', 20)], 'Purple': [('Germany', 20)], 'Orange': [('Australia', 20)]},
      neutral=0.35, description='Six teams, the whole world.'),
    L(file='B05 Counties at War', name='Counties at War', template='US Counties', difficulty=20,
      maxScale=0.5, starts={}, centre='Saline County, Kansas', spread=dict(places=6, population=15, tiles=3),
      teams=['Red', 'Green', 'Blue', 'Yellow'], neutral=0.05,
      description='Four teams start all over the country and fight for every one of its three thousand counties.'),
    L(file='B06 Canyon Standoff', name='Canyon Standoff', template='US Southwest', difficulty=4,
      starts={'Red': [('Arizona', 20)], 'Green': [('Oklahoma', 8)], 'Blue': [('New Mexico', 11)]},
      neutral=0.4, description='Three teams and one great prize between them.'),
    L(file='B07 Andes Uprising', name='Andes Uprising', template='South America', difficulty=5,
      starts={'Red': [('Colombia', 15)], 'Green': [('Argentina', 20)], 'Blue': [('Brazil', 20)],
              'Yellow': [('Peru', 20)]},
      neutral=0.4, description='Four teams fight from the mountains to the sea.'),
    L(file='B08 Great Lakes Rumble', name='Great Lakes Rumble', template='US Midwest', difficulty=6,
      starts={'Red': [('Minnesota', 23)], 'Green': [('Ohio', 20)], 'Blue': [('Kansas', 11)]},
      neutral=0.4, description='Three teams around the lakes and the prairie.'),
    L(file='B09 Golden Gate Melee', name='Golden Gate Melee', template='California Counties', difficulty=7,
      starts={}, centre='Fresno', ring=dict(distance=4, population=20, tiles=2, populations={'Green': 8}),
      teams=['Red', 'Green', 'Blue', 'Yellow', 'Purple'],
      neutral=0.6, description='Five teams fight over the counties of the Golden State. Green is the favourite.'),
    L(file='B10 Steppe Riders', name='Steppe Riders', template='Asia', difficulty=7,
      starts={'Red': [('Kazakhstan', 20)], 'Green': [('China', 20)], 'Blue': [('India', 17)],
              'Yellow': [('Iran', 21)]},
      neutral=0.5, description='Four teams ride across the heart of Asia.'),
    L(file='B11 States at War', name='States at War', template='USA', difficulty=8,
      starts={'Red': [('Washington', 20)], 'Green': [('Florida', 20)], 'Blue': [('Maine', 10)],
              'Yellow': [('Texas', 20)], 'Purple': [('North Dakota', 20)]},
      neutral=0.5, description='Five teams fight for the fifty states.'),
]


def load_templates():
    out = {}
    for f in sorted(os.listdir(TEMPLATES)):
        if not f.endswith('.json'):
            continue
        with open(os.path.join(TEMPLATES, f), encoding='utf-8') as fh:
            doc = json.load(fh)
        root = doc['root']
        game_map = next(c for c in root['components'] if c['type'] == 'GameMap')['fields']
        tiles = {}
        for child in root.get('children', []):
            tile = next((c for c in child.get('components', []) if c['type'] == 'Tile'), None)
            if tile:
                tiles[child['name']] = tile['fields'].get('maxPopulation', 10)
        links = {n: set() for n in tiles}
        for a, b in doc.get('neighbours', []):
            links[a].add(b)
            links[b].add(a)
        out[root['name']] = dict(map=game_map, tiles=tiles, links=links)
    return out


def distances(links, start, within=None):
    """Steps from `start` to every tile (of `within` only, walking through it alone, when given)."""
    seen = {start: 0}
    queue = deque([start])
    while queue:
        a = queue.popleft()
        for b in links[a]:
            if b not in seen and (within is None or b in within):
                seen[b] = seen[a] + 1
                queue.append(b)
    return seen


def nearest(links, name):
    return [tile for tile, _ in sorted(distances(links, name).items(), key=lambda kv: (kv[1], kv[0]))]


def cells(links, playing, centres):
    """Each playing tile's nearest centre (the first found breadth-first, centres in order)."""
    owner = {c: c for c in centres}
    queue = deque(centres)
    while queue:
        a = queue.popleft()
        for b in sorted(links[a]):
            if b in playing and b not in owner:
                owner[b] = owner[a]
                queue.append(b)
    return owner


def spread_places(links, playing, centre, teams, places):
    """Start places for `teams`, `places` each, spread evenly over the playing tiles.

    The places start as far from each other as they can be (each the tile farthest from `centre`
    and those before it), then move a few times to the middle of the land nearest to them, so
    that none sits on a peninsula's tip and every place has about as much land around it."""
    count = places * len(teams)
    near = [distances(links, centre)]
    centres = []
    for _ in range(count):
        free = sorted(n for n in playing if n not in centres)
        name = max(free, key=lambda n: min(d.get(n, 0) for d in near))
        centres.append(name)
        near.append(distances(links, name))
    for _ in range(8):
        owner = cells(links, playing, centres)
        moved = []
        for c in centres:
            cell = {n for n, o in owner.items() if o == c}
            # The middle of a cell: the tile with the shortest way to all of the cell's land.
            def reach(n):
                d = distances(links, n, cell)
                return (max(d.values()), sum(d.values()), n)
            best = min(sorted(cell), key=reach)
            moved.append(best if best not in moved else c)
        if moved == centres:
            break
        centres = moved
    # The places go to the teams in turn, nearest to `centre` first and the order turning back
    # at every round (A B C C B A ...), so that every team has places in the middle of the map
    # and at its edges alike.
    middle = distances(links, centre)
    ranked = sorted(centres, key=lambda c: (middle.get(c, 0), c))
    out = []
    for i, c in enumerate(ranked):
        turn, k = divmod(i, len(teams))
        out.append((teams[k] if turn % 2 == 0 else teams[len(teams) - 1 - k], c))
    return out


def pairings(teams):
    """Every pair of `teams` twice, once each way round, in rounds in which every team plays once
    (the circle method; with an odd number of teams one sits out each round)."""
    field = list(teams) + ([None] if len(teams) % 2 else [])
    rounds = []
    for _ in range(len(field) - 1):
        rounds.append([(field[i], field[-1 - i]) for i in range(len(field) // 2)])
        field = [field[0], field[-1]] + field[1:-1]
    there = [[a, b] for r in rounds for a, b in r if a and b]
    return there + [[b, a] for a, b in there]


def build(level, templates, map_id, player):
    t = templates[level['template']]
    owners = {}

    def claim(team, name, population, count):
        if name not in t['tiles']:
            raise SystemExit(f"{level['file']}: no tile {name!r} in {level['template']}")
        # A start of several tiles takes the nearest free ones around the named tile.
        for tile in [n for n in nearest(t['links'], name) if n not in owners and n in playing][:count]:
            owners[tile] = (TEAMS[team], population)

    # A level may play on part of a layout: the `area` tiles nearest to tile `centre`.
    playing = set(t['tiles'])
    if 'area' in level:
        playing = set(nearest(t['links'], level['centre'])[:level['area']])
    for team, tiles in level['starts'].items():
        for start in tiles:
            claim(team, start[0], start[1], start[2] if len(start) > 2 else 1)
    def around_ring(centre, order, ring):
        # Each team on the tile `ring['distance']` steps from `centre` that is farthest from every
        # team of this ring placed so far.
        around = distances(t['links'], centre)
        k = ring['distance']
        placed = []
        for team in order:
            def apart(n):
                return min((d.get(n, 999) for d in placed), default=999)
            # The free tiles nearest to the ring's distance (a small layout has no tile that far).
            free = [n for n, d in around.items() if n in playing and n not in owners]
            off = min(abs(around[n] - k) for n in free)
            circle = sorted(n for n in free if abs(around[n] - k) == off)
            name = max(circle, key=lambda n: (apart(n), -circle.index(n)))
            placed.append(distances(t['links'], name))
            claim(team, name, ring.get('populations', {}).get(team, ring['population']), ring.get('tiles', 1))

    rng = random.Random(f"{level['file']}")
    teams = level.get('rivals', []) + level.get('teams', [])
    ring = level.get('ring')
    spread = level.get('spread')
    clusters = level.get('clusters')
    if spread:
        for team, name in spread_places(t['links'], playing, level['centre'], teams, spread['places']):
            claim(team, name, spread.get('populations', {}).get(team, spread['population']),
                  spread.get('tiles', 1))
    elif clusters:
        # Small rings of teams at `count` places spread over the layout, so that no team owns a
        # region: every place is fought over from the start. With `pairs` each ring holds two
        # teams, every pair of teams meeting as often as every other and each team in turn set
        # down first; otherwise each ring holds all the teams, the order turning from place to place.
        middles = [c for _, c in spread_places(t['links'], playing, level['centre'], [None], clusters['count'])]
        rings = pairings(teams) if clusters.get('pairs') else [teams[i:] + teams[:i] for i in range(len(teams))]
        for i, middle in enumerate(middles):
            around_ring(middle, rings[i % len(rings)], clusters)
    elif ring:
        # Teams on a ring around the centre (a battle's, or the player's start).
        around_ring(level.get('centre') if 'teams' in level else level['starts'][player][0][0], teams, ring)
    else:
        # Rivals placed by the generator: each on the playing tile farthest from every start so far.
        for team in teams:
            starts = list(owners)
            apart = {n: min(distances(t['links'], s_).get(n, 999) for s_ in starts) for n in sorted(playing)}
            name = max(sorted(apart), key=lambda k: (apart[k] if apart[k] < 999 else -1))
            owners[name] = (TEAMS[team], level.get('rivalPopulation', 12))
    records = []
    for name in sorted(t['tiles']):
        # A level may scale the layout's room per tile (`maxScale`): smaller tiles fill and send sooner.
        mp = max(1, round(t['tiles'][name] * level.get('maxScale', 1)))
        if name not in playing:
            records.append({'e': False, 't': 0, 'tn': name, 'p': 0, 'mp': mp})
            continue
        if name in owners:
            team, p = owners[name]
        else:
            team, p = 0, min(mp, max(1, round(mp * level['neutral'] * rng.uniform(0.8, 1.2))))
        records.append({'e': True, 't': team, 'tn': name, 'p': p, 'mp': mp})
    return {
        'tiles': records,
        'templateName': level['template'],
        'mapName': level['name'],
        'mapDescription': level['description'],
        'mapId': map_id,
        'cameraInitialPosition': 0.5,
        'cameraOffset': t['map'].get('cameraOffset', 0),
        'cameraZoom': t['map'].get('cameraZoom', 0),
        'aiDifficulty': level['difficulty'],
        'hideSlider': False,
        'playerTeam': player,
    }


def shape(doc):
    """A level's enabled tiles, and the computer teams that start on it."""
    enabled = [r for r in doc['tiles'] if r['e']]
    player = TEAMS.get(doc['playerTeam'], -1)
    return len(enabled), len({r['t'] for r in enabled if r['t'] not in (0, player)})


def main():
    check = '--check' in sys.argv[1:]
    templates = load_templates()
    groups = [(CAMPAIGN, CAMPAIGN_LEVELS, '1', 2, 'Red', 'L'), (BATTLES, AI_BATTLES, '2', 0, 'Spectator', 'B')]
    for folder, levels, prefix, first, default_player, letter in groups:
        previous = None
        if letter == 'L':
            with open(os.path.join(folder, 'L01 Pacific Coast.json'), encoding='utf-8') as fh:
                doc = json.load(fh)
            previous = shape(doc) + (doc['aiDifficulty'],)
        written = set()
        for i, level in enumerate(levels):
            index = first + i
            player = level.get('player', default_player)
            doc = build(level, templates, prefix + '0' * 21 + f'{index + 1:03d}', player)
            tiles, rivals = shape(doc)
            print(f"{level['file']:28} {level['template']:20} {tiles:5} tiles  {rivals} rivals  "
                  f"difficulty {level['difficulty']}")
            # The campaign never gets smaller, easier or emptier from one level to the next.
            now = (tiles, rivals, level['difficulty'])
            if previous and any(a < b for a, b in zip(now, previous)):
                raise SystemExit(f"{level['file']}: {now} (tiles, rivals, difficulty) falls below {previous}")
            if letter == 'L':
                previous = now
            written.add(level['file'] + '.json')
            if check:
                continue
            with open(os.path.join(folder, level['file'] + '.json'), 'w', encoding='utf-8') as fh:
                fh.write(json.dumps(doc, ensure_ascii=False, separators=(',', ':')))
        # Levels that left the table leave the folder (the hand-written first two stay).
        for f in sorted(os.listdir(folder)):
            keep = f in written or f.startswith(('L00 ', 'L01 '))
            if f.endswith('.json') and not keep and not check:
                os.remove(os.path.join(folder, f))


if __name__ == '__main__':
    main()
