// The map templates the game ships with: which regions each holds, how they are projected and
// how large the map is in world units. See README.md for what each setting does.
import { geoAzimuthalEqualArea, geoConicEqualArea, geoEqualEarthRaw } from 'd3-geo';

const EARTH_KM = 6371;

// Projections return kilometres with y pointing up.
function km(projection) {
  const p = projection.scale(EARTH_KM).translate([0, 0]);
  return (lonLat) => {
    const [x, y] = p(lonLat);
    return [x, -y];
  };
}

const usMain = km(geoConicEqualArea().parallels([29.5, 45.5]).rotate([96, 0]));
const usAlaska = km(geoConicEqualArea().parallels([55, 65]).rotate([154, 0]));
const usHawaii = km(geoConicEqualArea().parallels([8, 18]).rotate([157, 0]));

// World maps are cut at 169 degrees west, between Asia and America, and centred on 11 east.
function worldProjection([lon, lat]) {
  const [x, y] = geoEqualEarthRaw(((lon - 11) * Math.PI) / 180, (lat * Math.PI) / 180);
  return [x * EARTH_KM, y * EARTH_KM];
}

const STATE = {
  AL: '01', AK: '02', AZ: '04', AR: '05', CA: '06', CO: '08', CT: '09', DE: '10', DC: '11', FL: '12',
  GA: '13', HI: '15', ID: '16', IL: '17', IN: '18', IA: '19', KS: '20', KY: '21', LA: '22', ME: '23',
  MD: '24', MA: '25', MI: '26', MN: '27', MS: '28', MO: '29', MT: '30', NE: '31', NV: '32', NH: '33',
  NJ: '34', NM: '35', NY: '36', NC: '37', ND: '38', OH: '39', OK: '40', OR: '41', PA: '42', RI: '44',
  SC: '45', SD: '46', TN: '47', TX: '48', UT: '49', VT: '50', VA: '51', WA: '53', WV: '54', WI: '55',
  WY: '56',
};
const states = (list) => new Set(list.split(' ').map((s) => STATE[s]));
const ALL_STATES = new Set(Object.values(STATE));

const REGIONS = {
  west: states('WA OR CA NV ID MT WY UT CO AK HI'),
  southwest: states('AZ NM TX OK'),
  midwest: states('ND SD NE KS MN IA MO WI IL IN MI OH'),
  northeast: states('ME NH VT MA RI CT NY NJ PA DE MD DC'),
  southeast: states('AR LA MS AL TN KY GA FL SC NC VA WV'),
};

// Alaska (shrunk, as on every wall map) sits off the Pacific coast by Washington, Hawaii south
// west of California; each is moved in until it meets the mainland.
const usGroups = {
  alaska: { scale: 0.4, nextTo: (f) => f.state === STATE.WA, direction: [-1, 0.25] },
  hawaii: { scale: 1, nextTo: (f) => f.state === STATE.CA, direction: [-0.45, -1] },
};
const usGroup = (f) => (f.state === STATE.AK ? 'alaska' : f.state === STATE.HI ? 'hawaii' : 'main');
const usProjections = { main: usMain, alaska: usAlaska, hawaii: usHawaii };

const usDefaults = {
  projections: usProjections,
  groups: usGroups,
  group: usGroup,
  tolerance: 2e-4,
  minPiece: 0.004,
  minIsland: 0.01,
  maxBridge: 2.5,
};

function stateMap(name, file, set, spacing, extra = {}) {
  return { ...usDefaults, name, file, source: 'states', select: (f) => set.has(f.state), spacing, ...extra };
}

// Independent cities share their names with counties; they keep "City" to tell them apart.
function countyName(f, sources) {
  const name = f.name;
  const city = +f.county >= 510 && ['24', '29', '32', '51'].includes(f.state);
  const twin = sources.counties.features.some((g) => g !== f && g.state === f.state && g.name === name);
  return city && twin && !/City$/.test(name) ? `${name} City` : name;
}

function countyLongName(f, sources) {
  if (f.state === STATE.DC) return 'District of Columbia';
  let name = countyName(f, sources);
  const city = +f.county >= 510 && ['24', '29', '32', '51'].includes(f.state);
  if (f.state === STATE.LA) name += ' Parish';
  else if (f.state !== STATE.AK && !city) name += ' County';
  else if (city && !/City$/.test(name)) name += ' City';
  return `${name}, ${f.stateName}`;
}

const COUNTRY_NAMES = {
  'W. Sahara': 'Western Sahara',
  'Dem. Rep. Congo': 'DR Congo',
  'Dominican Rep.': 'Dominican Republic',
  'Falkland Is.': 'Falkland Islands',
  'Central African Rep.': 'Central African Republic',
  'Eq. Guinea': 'Equatorial Guinea',
  'Solomon Is.': 'Solomon Islands',
  'N. Cyprus': 'Northern Cyprus',
  'Bosnia and Herz.': 'Bosnia and Herzegovina',
  'S. Sudan': 'South Sudan',
  'United States of America': 'United States',
  eSwatini: 'Eswatini',
  Macedonia: 'North Macedonia',
};
const countryName = (f) => COUNTRY_NAMES[f.name] || f.name;
const names = (list) => new Set(list.split(',').map((s) => s.trim()));

const EUROPE = names(`Albania, Austria, Belarus, Belgium, Bosnia and Herz., Bulgaria, Croatia, Cyprus, N. Cyprus,
  Czechia, Denmark, Estonia, Finland, France, Germany, Greece, Hungary, Iceland, Ireland, Italy, Kosovo, Latvia,
  Lithuania, Luxembourg, Macedonia, Moldova, Montenegro, Netherlands, Norway, Poland, Portugal, Romania, Russia,
  Serbia, Slovakia, Slovenia, Spain, Sweden, Switzerland, Ukraine, United Kingdom, Turkey, Georgia, Armenia,
  Azerbaijan`);
const AFRICA = names(`Algeria, Angola, Benin, Botswana, Burkina Faso, Burundi, Cameroon, Central African Rep., Chad,
  Congo, Côte d'Ivoire, Dem. Rep. Congo, Djibouti, Egypt, Eq. Guinea, Eritrea, eSwatini, Ethiopia, Gabon, Gambia,
  Ghana, Guinea, Guinea-Bissau, Kenya, Lesotho, Liberia, Libya, Madagascar, Malawi, Mali, Mauritania, Morocco,
  Mozambique, Namibia, Niger, Nigeria, Rwanda, S. Sudan, Senegal, Sierra Leone, Somalia, Somaliland, South Africa,
  Sudan, Tanzania, Togo, Tunisia, Uganda, W. Sahara, Zambia, Zimbabwe`);
const SOUTH_AMERICA = names(`Argentina, Bolivia, Brazil, Chile, Colombia, Ecuador, Guyana, Paraguay, Peru, Suriname,
  Uruguay, Venezuela, Falkland Is., Trinidad and Tobago, France`);
const ASIA = names(`Afghanistan, Armenia, Azerbaijan, Bangladesh, Bhutan, Brunei, Cambodia, China, Georgia, India,
  Indonesia, Iran, Iraq, Israel, Japan, Jordan, Kazakhstan, North Korea, South Korea, Kuwait, Kyrgyzstan, Laos,
  Lebanon, Malaysia, Mongolia, Myanmar, Nepal, Oman, Pakistan, Palestine, Philippines, Qatar, Russia, Saudi Arabia,
  Sri Lanka, Syria, Taiwan, Tajikistan, Thailand, Timor-Leste, Turkey, Turkmenistan, United Arab Emirates,
  Uzbekistan, Vietnam, Yemen, Papua New Guinea`);

const worldDefaults = {
  source: 'countries',
  groups: {},
  tolerance: 1e-4,
  minPiece: 0.006,
  minIsland: 0.02,
  maxBridge: 2.5,
  tileName: countryName,
};

function continent(name, file, set, centre, spacing, extra = {}) {
  return {
    ...worldDefaults,
    name,
    file,
    select: (f) => set.has(f.name),
    projections: { main: km(geoAzimuthalEqualArea().rotate([-centre[0], -centre[1]])) },
    spacing,
    ...extra,
  };
}

export function templateDefinitions(sources) {
  return [
    stateMap('Western US', 'WesternUS', states('CA NV OR WA ID UT AZ'), 2.2),
    stateMap('USA', 'USA', ALL_STATES, 1.5),
    stateMap('US West', 'USWest', REGIONS.west, 1.9),
    stateMap('US Southwest', 'USSouthwest', REGIONS.southwest, 2.4),
    stateMap('US Midwest', 'USMidwest', REGIONS.midwest, 1.9),
    stateMap('US Northeast', 'USNortheast', REGIONS.northeast, 1.8),
    stateMap('US Southeast', 'USSoutheast', REGIONS.southeast, 1.9),
    stateMap('Menu Demo', 'MenuDemo', states('WA OR CA NV ID MT WY UT CO AZ NM TX OK KS NE SD ND MN IA MO AR LA'), 0, {
      fitHeight: 8.6,
      zoom: 0,
      menu: true,
    }),
    {
      ...usDefaults,
      name: 'California Counties',
      file: 'CaliforniaCounties',
      source: 'counties',
      select: (f) => f.state === STATE.CA,
      tileName: (f) => countyName(f, sources),
      spacing: 1.4,
    },
    {
      ...usDefaults,
      name: 'Texas Counties',
      file: 'TexasCounties',
      source: 'counties',
      select: (f) => f.state === STATE.TX,
      tileName: (f) => countyName(f, sources),
      spacing: 1.1,
    },
    {
      ...usDefaults,
      name: 'US Counties',
      file: 'USCounties',
      source: 'counties',
      select: (f) => ALL_STATES.has(f.state),
      tileName: (f) => countyLongName(f, sources),
      spacing: 0.9,
      tolerance: 1.5e-4,
      minPiece: 0.01,
    },
    continent('Europe', 'Europe', EUROPE, [15, 52], 1.5, {
      keepPolygon: ([lon, lat]) => lon > -30 && lon < 62 && lat > 33 && lat < 72,
      clips: [{ tile: 'Russia', lon: 60, lat: [35, 82] }],
      separate: [{ tile: 'Russia', name: 'Kaliningrad', where: ([lon, lat]) => lon > 19 && lon < 23 && lat > 54 && lat < 56 }],
      maxBridge: 4,
    }),
    continent('Africa', 'Africa', AFRICA, [18, 2], 1.5),
    continent('South America', 'SouthAmerica', SOUTH_AMERICA, [-60, -18], 1.6, {
      keepPolygon: ([lon, lat]) => lon > -95 && lon < -30 && lat > -60 && lat < 15,
      tileName: (f) => (f.name === 'France' ? 'French Guiana' : countryName(f)),
    }),
    continent('Asia', 'Asia', ASIA, [90, 40], 1.5, {
      keepPolygon: ([lon, lat]) => (lon > 25 || lon < -160) && lat > -12,
    }),
    {
      ...worldDefaults,
      name: 'World',
      file: 'World',
      select: (f) => f.name !== 'Antarctica' && f.name !== 'Fr. S. Antarctic Lands',
      projections: { main: worldProjection },
      cutLongitude: -169,
      spacing: 1.3,
      // A piece an ocean away from the rest of its country plays as a region of its own: grown
      // about an origin in Europe it would slide over its neighbours.
      separate: [{ tile: 'France', name: 'French Guiana', where: ([lon]) => lon < -40 && lon > -60 }],
    },
  ];
}
