#!/usr/bin/env python3
"""Writes the built-in campaign levels and AI battles from the table below.

    python3 tools/campaign/make_levels.py [--check]

Each level names its layout (a template of Resources/Templates), the computer's difficulty, the
player's team and the starting land of every team. Every tile of the layout gets a record: owned
tiles the population given, unowned land a share of its maximum that rises through the campaign
(varied a little per tile, the same on every run). Camera zoom and offset come from the layout.
With --check nothing is written; the graph distances between the starts are printed, so that an
author can see how close the player starts to each computer team.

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
CAMPAIGN_LEVELS = [
    dict(file='L02 Four Corners', name='Four Corners', template='US Southwest', difficulty=2,
         starts={'Red': [('Arizona', 20)], 'Green': [('Oklahoma', 8)]}, neutral=0.3,
         description='Cross the desert and take the plains.'),
    dict(file='L03 Big Sky', name='Big Sky', template='US West', difficulty=2,
         starts={'Red': [('Montana', 20)], 'Green': [('California', 12)]}, neutral=0.3,
         description='The mountains are yours to claim before the coast wakes up.'),
    dict(file='L04 Heartland', name='Heartland', template='US Midwest', difficulty=3,
         starts={'Red': [('Iowa', 20)], 'Green': [('Ohio', 12)]}, neutral=0.32,
         description='Farms and lakes, and a rival to the east.'),
    dict(file='L05 New England', name='New England', template='US Northeast', difficulty=3,
         starts={'Red': [('Pennsylvania', 22)], 'Green': [('Maine', 12)], 'Blue': [('Rhode Island', 10)]},
         neutral=0.34, description='Two rivals hold the coast. Hold the middle.'),
    dict(file='L06 Deep South', name='Deep South', template='US Southeast', difficulty=3,
         starts={'Red': [('Georgia', 20, 2)], 'Green': [('Arkansas', 14)], 'Blue': [('Virginia', 14)]},
         neutral=0.36, description='Hot summers and two rivals to the north and west.'),
    dict(file='L07 Southern Cross', name='Southern Cross', template='South America', difficulty=3,
         starts={'Red': [('Peru', 20, 2)], 'Green': [('Venezuela', 14)], 'Blue': [('Argentina', 14)]},
         neutral=0.38, description='From the mountains down to the pampas.'),
    dict(file='L08 Gold Rush', name='Gold Rush', template='US West', difficulty=4,
         starts={'Red': [('Nevada', 20, 2)], 'Green': [('Washington', 14)], 'Blue': [('Colorado', 14)],
                 'Yellow': [('California', 14)]},
         neutral=0.38, description='You start in the middle. Everyone wants the gold.'),
    dict(file='L09 Golden State', name='Golden State', template='California Counties', difficulty=4,
         starts={'Red': [('Fresno', 20, 10)], 'Green': [('Los Angeles', 12)], 'Blue': [('Humboldt', 12)]},
         neutral=0.4, description='County by county, from the valley to both ends of the state.'),
    dict(file='L10 Sea to Sea', name='Sea to Sea', template='USA', difficulty=4,
         starts={'Red': [('Kansas', 20, 4)], 'Green': [('California', 12)], 'Blue': [('New York', 12)]},
         neutral=0.4, description='Both coasts are taken. The middle of the country is yours.'),
    dict(file='L11 Old World', name='Old World', template='Europe', difficulty=4,
         starts={'Red': [('France', 20, 4)], 'Green': [('Poland', 12)], 'Blue': [('Sweden', 12)]},
         neutral=0.42, description='Old borders, new owners.'),
    dict(file='L12 Savanna', name='Savanna', template='Africa', difficulty=5,
         starts={'Red': [('Kenya', 20, 5)], 'Green': [('Nigeria', 12)], 'Blue': [('Angola', 12)],
                 'Yellow': [('Egypt', 12)]},
         neutral=0.42, description='Three rivals spread across the continent.'),
    dict(file='L13 Lone Star', name='Lone Star', template='Texas Counties', difficulty=5,
         area=120, centre='Travis', starts={'Red': [('Travis', 20, 10)]},
         rivals=['Green', 'Blue', 'Yellow'], neutral=0.42,
         description='Central Texas, county by county, against three flags.'),
    dict(file='L14 Union', name='Union', template='USA', difficulty=5, player='Blue',
         starts={'Blue': [('Ohio', 20, 6)], 'Red': [('Texas', 12)], 'Green': [('California', 12)],
                 'Yellow': [('Florida', 12)]},
         neutral=0.44, description='Three rivals from the south and west march on the Midwest.'),
    dict(file='L15 Sierra Nevada', name='Sierra Nevada', template='California Counties', difficulty=5,
         starts={'Red': [('Kern', 20, 16)], 'Green': [('San Diego', 12)], 'Blue': [('Sacramento', 12)],
                 'Yellow': [('Siskiyou', 12)]},
         neutral=0.44, description='Caught between the north and the south.'),
    dict(file='L16 Silk Road', name='Silk Road', template='Asia', difficulty=5, player='Blue',
         starts={'Blue': [('Kazakhstan', 20, 6)], 'Red': [('Mongolia', 12)], 'Green': [('India', 12)],
                 'Yellow': [('Saudi Arabia', 12)]},
         neutral=0.46, description='Hold the steppe between three great powers.'),
    dict(file='L17 Rhine and Danube', name='Rhine and Danube', template='Europe', difficulty=6,
         starts={'Red': [('Germany', 20, 6)], 'Green': [('Spain', 12)], 'Blue': [('United Kingdom', 12)],
                 'Yellow': [('Russia', 12)], 'Purple': [('Italy', 12)]},
         neutral=0.46, description='In the heart of Europe, with enemies on every side.'),
    dict(file='L18 Sahara', name='Sahara', template='Africa', difficulty=6,
         starts={'Red': [('Chad', 20, 6)], 'Green': [('Morocco', 12)], 'Blue': [('South Africa', 12)],
                 'Yellow': [('Ethiopia', 12)], 'Purple': [('Senegal', 12)]},
         neutral=0.48, description='Sand in every direction, and four rivals beyond it.'),
    dict(file='L19 Hill Country', name='Hill Country', template='Texas Counties', difficulty=6,
         area=140, centre='Bexar', starts={'Red': [('Bexar', 20, 12)]},
         rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.42,
         description='Four rivals close in on the hills from every side.'),
    dict(file='L20 Monsoon', name='Monsoon', template='Asia', difficulty=7,
         starts={'Red': [('Myanmar', 20, 6)], 'Green': [('China', 12)], 'Blue': [('Iran', 12)],
                 'Yellow': [('Indonesia', 12)], 'Purple': [('Russia', 12)]},
         neutral=0.5, description='The rains come and so do the armies.'),
    dict(file='L21 Fifty States', name='Fifty States', template='USA', difficulty=7,
         starts={'Red': [('Missouri', 20, 8)], 'Green': [('California', 12)], 'Blue': [('New York', 12)],
                 'Yellow': [('Florida', 12)], 'Purple': [('Washington', 12)], 'Orange': [('Texas', 12)]},
         neutral=0.5, description='Five rivals, one map, one winner.'),
    dict(file='L22 Cape to Cairo', name='Cape to Cairo', template='Africa', difficulty=8,
         starts={'Red': [('DR Congo', 20, 8)], 'Green': [('Egypt', 12)], 'Blue': [('South Africa', 12)],
                 'Yellow': [('Algeria', 12)], 'Purple': [('Somalia', 12)], 'Orange': [('Nigeria', 12)]},
         neutral=0.52, description='The whole continent, from the cape to the delta.'),
    dict(file='L23 Continental', name='Continental', template='Europe', difficulty=8, player='Blue',
         starts={'Blue': [('Poland', 20, 8)], 'Red': [('France', 12)], 'Green': [('Russia', 12)],
                 'Yellow': [('Turkey', 12)], 'Purple': [('Sweden', 12)], 'Orange': [('Italy', 12)]},
         neutral=0.52, description='Five rivals close in on the plains of the east.'),
    dict(file='L24 Crossroads', name='Crossroads', template='World', difficulty=8,
         area=80, centre='Turkey', starts={'Red': [('Turkey', 20, 20)]},
         rivals=['Green', 'Blue', 'Yellow', 'Purple'], neutral=0.54,
         description='Where three continents meet, four rivals want the crossroads.'),
    dict(file='L25 Known World', name='Known World', template='World', difficulty=10,
         area=100, centre='Germany', starts={'Red': [('Germany', 20, 30)]},
         rivals=['Green', 'Blue', 'Yellow', 'Purple', 'Orange'], neutral=0.55,
         description='The old continents and five rivals: the last war.'),
]

# Watched battles: the player only looks on.
AI_BATTLES = [
    dict(file='B00 Four Way Frontier', name='Four Way Frontier', template='US West', difficulty=5,
         starts={'Red': [('Washington', 20)], 'Green': [('California', 20)], 'Blue': [('Montana', 20)],
                 'Yellow': [('Colorado', 20)]},
         neutral=0.4, description='Four teams race for the west.'),
    dict(file='B01 Continental Clash', name='Continental Clash', template='Europe', difficulty=6,
         starts={'Red': [('Spain', 20)], 'Green': [('Russia', 20)], 'Blue': [('United Kingdom', 20)],
                 'Yellow': [('Turkey', 20)], 'Purple': [('Italy', 20)]},
         neutral=0.4, description='Five powers fight over Europe.'),
    dict(file='B02 Savanna Showdown', name='Savanna Showdown', template='Africa', difficulty=7,
         starts={'Red': [('Morocco', 20)], 'Green': [('South Africa', 20)], 'Blue': [('Ethiopia', 20)]},
         neutral=0.4, description='Three teams, one continent.'),
    dict(file='B03 Lone Star Brawl', name='Lone Star Brawl', template='Texas Counties', difficulty=8,
         starts={'Red': [('El Paso', 20)], 'Green': [('Harris', 20)], 'Blue': [('Potter', 20)],
                 'Yellow': [('Cameron', 20)], 'Purple': [('Bowie', 20)], 'Orange': [('Travis', 20)]},
         neutral=0.4, description='Six teams tear Texas apart.'),
    dict(file='B04 World Series', name='World Series', template='World', difficulty=9,
         starts={'Red': [('United States', 20)], 'Green': [('China', 20)], 'Blue': [('Brazil', 20)],
                 'Yellow': [('Russia', 20)], 'Purple': [('Nigeria', 20)], 'Orange': [('Australia', 20)]},
         neutral=0.4, description='Six teams, the whole world.'),
    dict(file='B05 Counties at War', name='Counties at War', template='US Counties', difficulty=9,
         starts={'Red': [('Los Angeles County, California', 30)], 'Green': [('Cook County, Illinois', 30)],
                 'Blue': [('Harris County, Texas', 30)], 'Yellow': [('Miami-Dade County, Florida', 30)],
                 'Purple': [('King County, Washington', 30)], 'Orange': [('Suffolk County, Massachusetts', 30)],
                 'Brown': [('Denver County, Colorado', 30)], 'Gray': [('Fulton County, Georgia', 30)]},
         neutral=0.3, description='Eight teams and three thousand counties.'),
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


def distances(links, start):
    seen = {start: 0}
    queue = deque([start])
    while queue:
        a = queue.popleft()
        for b in links[a]:
            if b not in seen:
                seen[b] = seen[a] + 1
                queue.append(b)
    return seen


def build(level, templates, map_id, player):
    t = templates[level['template']]
    owners = {}
    for team, tiles in level['starts'].items():
        for start in tiles:
            name, population = start[0], start[1]
            count = start[2] if len(start) > 2 else 1
            if name not in t['tiles']:
                raise SystemExit(f"{level['file']}: no tile {name!r} in {level['template']}")
            # A start of several tiles takes the nearest free ones around the named tile.
            near = sorted(distances(t['links'], name).items(), key=lambda kv: (kv[1], kv[0]))
            for tile, _ in [kv for kv in near if kv[0] not in owners][:count]:
                owners[tile] = (TEAMS[team], population)
    rng = random.Random(f"{level['file']}")
    # A level may play on part of a layout: the `area` tiles nearest to tile `centre`.
    playing = set(t['tiles'])
    if 'area' in level:
        near = sorted(distances(t['links'], level['centre']).items(), key=lambda kv: (kv[1], kv[0]))
        playing = {name for name, _ in near[:level['area']]} | set(owners)
    # Rivals placed by the generator: each on the playing tile farthest from every start so far.
    for team in level.get('rivals', []):
        starts = [name for name in owners]
        apart = {name: min(distances(t['links'], s_).get(name, 999) for s_ in starts) for name in sorted(playing)}
        name = max(sorted(apart), key=lambda k: (apart[k] if apart[k] < 999 else -1))
        owners[name] = (TEAMS[team], level.get('rivalPopulation', 12))
    records = []
    for name in sorted(t['tiles']):
        mp = t['tiles'][name]
        if name not in playing:
            records.append({'e': False, 't': 0, 'tn': name, 'p': 0, 'mp': mp})
            continue
        if name in owners:
            team, p = owners[name]
        else:
            team, p = 0, max(1, round(mp * level['neutral'] * rng.uniform(0.8, 1.2)))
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


def main():
    check = '--check' in sys.argv[1:]
    templates = load_templates()
    groups = [(CAMPAIGN, CAMPAIGN_LEVELS, '1', 2, 'Red'), (BATTLES, AI_BATTLES, '2', 0, 'Spectator')]
    for folder, levels, prefix, first, default_player in groups:
        for i, level in enumerate(levels):
            index = first + i
            player = level.get('player', default_player)
            doc = build(level, templates, prefix + '0' * 21 + f'{index + 1:03d}', player)
            if check and player in level['starts']:
                t = templates[level['template']]
                home = level['starts'][player][0][0]
                d = distances(t['links'], home)
                far = {team: d.get(tiles[0][0]) for team, tiles in level['starts'].items() if team != player}
                print(f"{level['file']:28} {len(t['tiles']):4} tiles  {home}: {far}")
            if check:
                continue
            with open(os.path.join(folder, level['file'] + '.json'), 'w', encoding='utf-8') as fh:
                fh.write(json.dumps(doc, ensure_ascii=False, separators=(',', ':')))


if __name__ == '__main__':
    main()
